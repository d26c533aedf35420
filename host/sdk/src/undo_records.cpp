// Records of a node's object reference and of modifier stack entries (undo_records.h).
#include "undo_records.h"

#include <algorithm>

namespace {

class ObjectRefRestore : public HeldRefRestore<Object> {
  public:
    // The base class holds a reference to the node's object through HostAccess.
    explicit ObjectRefRestore(INode* node)
        : HeldRefRestore(nullptr, HostAccess::Of(node).object), node(node) {}
    // ClearEvaluation runs on the node before the base class swaps the reference, in both undo and
    // redo.
    void Restore(int isUndo) override {
        HostAccess::ClearEvaluation(node);
        HeldRefRestore::Restore(isUndo);
    }
    void Redo() override {
        HostAccess::ClearEvaluation(node);
        HeldRefRestore::Redo();
    }

  private:
    INode* node;
};

// One modifier with its context, in or out of a stack. Out of it, the record owns the context.
class StackEntryRestore : public RestoreObj {
  public:
    // References on the derived object and the modifier are held for the record's whole life.
    // inStack starts true for an addition, because that entry is in the stack now.
    StackEntryRestore(IDerivedObject* derived, int index, const HostAccess::StackEntry& entry,
                      StackChange change)
        : derived(derived), index(index), entry(entry), change(change),
          inStack(change == StackChange::Added) {
        derived->HoldRef();
        entry.mod->HoldRef();
    }
    ~StackEntryRestore() override {
        // The context is deleted only if the entry is out of the stack, because only then does the
        // record own it.
        if (!inStack)
            delete entry.mc;
        entry.mod->DropRef();
        derived->DropRef();
    }
    // Undoing an addition takes the entry out, and undoing any other change puts it back. Redo
    // does the opposite.
    void Restore(int) override { change == StackChange::Added ? TakeOut() : PutBack(); }
    void Redo() override { change == StackChange::Added ? PutBack() : TakeOut(); }
    int Size() override { return int(sizeof *this); }

  private:
    // The entry is found by its modifier and context, wherever later changes have moved it.
    void TakeOut() {
        HostAccess::Stack& stack = HostAccess::Of(derived);
        auto found = std::find_if(stack.entries.begin(), stack.entries.end(),
                                  [this](const auto& e) { return e.mod == entry.mod && e.mc == entry.mc; });
        // inStack makes a repeated take-out a no-op, as does an entry no longer in the stack.
        if (!inStack || found == stack.entries.end())
            return;
        stack.entries.erase(found);
        stack.revision = NextPipelineRevision();
        // This drops the stack's reference; the one taken in the constructor stays until
        // destruction.
        entry.mod->DropRef();
        inStack = false;
    }
    void PutBack() {
        HostAccess::Stack& stack = HostAccess::Of(derived);
        if (inStack)
            return;
        // The index is clamped to the current stack, so a shorter stack appends. Example: index 5
        // in a 3-entry stack inserts at 3.
        const int at = std::clamp(index, 0, int(stack.entries.size()));
        stack.entries.insert(stack.entries.begin() + at, entry);
        // A new revision on each change lets later evaluations see that the stack changed.
        stack.revision = NextPipelineRevision();
        entry.mod->HoldRef();
        inStack = true;
    }

    IDerivedObject* derived;
    int index;
    HostAccess::StackEntry entry;
    StackChange change;
    bool inStack;
};

} // namespace

void HoldObjectRef(INode* node) {
    // Outside a hold nothing is recorded.
    if (theHold.Holding())
        theHold.Put(new ObjectRefRestore(node));
}

bool HoldStackEntry(IDerivedObject* derived, int index, const HostAccess::StackEntry& entry,
                    StackChange change) {
    // Returns false when no hold is active, and no record is made.
    if (!theHold.Holding())
        return false;
    auto* record = new StackEntryRestore(derived, index, entry, change);
    theHold.Put(record);
    return record != nullptr;
}
