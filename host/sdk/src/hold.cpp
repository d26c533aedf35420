// The hold and the host's undo and redo steps (hold.h).
#include "max.h"

#include <new>
#include <string>
#include <vector>

namespace {

struct Step {
    std::string name;
    std::vector<RestoreObj*> records; // in the order the changes were made
};

void Free(std::vector<RestoreObj*>& records) {
    for (RestoreObj* record : records)
        delete record;
    records.clear();
}

void Free(std::vector<Step>& steps) {
    for (Step& step : steps)
        Free(step.records);
    steps.clear();
}

void Redraw() {
    if (Interface* ip = GetCOREInterface())
        ip->ForceCompleteRedraw(TRUE);
}

} // namespace

struct Hold::Data {
    // Begin calls nest. With Begin, Begin, Accept, Accept, only the second Accept turns what was
    // collected into a step.
    int depth = 0;
    // Set when a change could not be recorded, which means the scene cannot be rebuilt from the
    // records that were kept.
    bool missedChange = false;
    std::vector<RestoreObj*> collected;
    std::vector<Step> undo; // oldest first
    std::vector<Step> redo; // the step undone last is at the back
};

Hold theHold;

Hold::Hold() : d(new Data) {}

Hold::~Hold() {
    Reset();
    delete d;
}

void Hold::Begin() {
    ++d->depth;
}

int Hold::Holding() {
    return d->depth > 0;
}

void Hold::Put(RestoreObj* rob) {
    // Outside a hold the record is deleted unused; a null record while holding counts as a missed
    // change.
    if (!Holding()) {
        delete rob;
        return;
    }
    if (!rob) {
        d->missedChange = true;
        return;
    }
    try {
        d->collected.push_back(rob);
    } catch (const std::bad_alloc&) {
        delete rob;
        d->missedChange = true;
    }
}

void Hold::Accept(const char* name) {
    if (!Holding() || --d->depth > 0)
        return;
    // A hold that collected nothing makes no step and leaves redo alone.
    if (d->collected.empty() && !d->missedChange)
        return;
    Step step{name ? name : "", std::move(d->collected)};
    d->collected.clear();
    // A new step clears redo. After a missed change, the step and the whole undo and redo history
    // are dropped, since undoing past that change could not restore the scene.
    if (!d->missedChange) {
        try {
            d->undo.push_back(std::move(step));
            Free(d->redo);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    Free(step.records);
    Free(d->undo);
    Free(d->redo);
    d->missedChange = false;
}

void Hold::Cancel() {
    if (!Holding())
        return;
    // Records are restored newest first, and one Cancel ends every nested Begin at once.
    for (auto record = d->collected.rbegin(); record != d->collected.rend(); ++record)
        (*record)->Restore(FALSE);
    Free(d->collected);
    d->depth = 0;
    d->missedChange = false;
}

int Hold::Undo() {
    // Undo and Redo are refused while a hold is open.
    if (Holding() || d->undo.empty())
        return 0;
    Step step = std::move(d->undo.back());
    d->undo.pop_back();
    for (auto record = step.records.rbegin(); record != step.records.rend(); ++record)
        (*record)->Restore(TRUE);
    try {
        d->redo.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        Free(step.records); // undone all the same; it cannot be redone
    }
    Redraw();
    return 1;
}

int Hold::Redo() {
    if (Holding() || d->redo.empty())
        return 0;
    Step step = std::move(d->redo.back());
    d->redo.pop_back();
    // Redo replays the records in the order the changes were made.
    for (RestoreObj* record : step.records)
        record->Redo();
    try {
        d->undo.push_back(std::move(step));
    } catch (const std::bad_alloc&) {
        Free(step.records);
    }
    Redraw();
    return 1;
}

const char* Hold::UndoName() {
    // The name stays valid only until the undo list changes.
    return d->undo.empty() ? nullptr : d->undo.back().name.c_str();
}

const char* Hold::RedoName() {
    return d->redo.empty() ? nullptr : d->redo.back().name.c_str();
}

void Hold::Reset() {
    Free(d->collected);
    Free(d->undo);
    Free(d->redo);
    // A hold that is still on has lost what it collected: its step would be a part of the change.
    d->missedChange = Holding();
}
