// Derived objects: a base object under a stack of modifiers, each with its own context.
#include "undo_records.h"

#include <algorithm>
#include <atomic>

unsigned NextPipelineRevision() {
    // One counter is shared by all derived objects, so two stacks never carry the same revision;
    // the first value handed out is 1.
    static std::atomic<unsigned> last{0};
    return ++last;
}

ModContext::ModContext() {}

ModContext::ModContext(Matrix3* tm, Box3* box, LocalModData* localData)
    : tm(tm ? new Matrix3(*tm) : nullptr), box(box ? new Box3(*box) : nullptr),
      localData(localData ? localData->Clone() : nullptr) {}

ModContext::ModContext(const ModContext& other) : ModContext(other.tm, other.box, other.localData) {}

ModContext::~ModContext() {
    delete tm;
    delete box;
    delete localData;
}

IDerivedObject::IDerivedObject() : stack(new Stack) {
    // A fresh revision keeps a new object from matching a cached signature taken from another
    // pipeline.
    stack->revision = NextPipelineRevision();
}

IDerivedObject::~IDerivedObject() {
    // Not through DeleteModifier: the end of an object is never recorded for undo.
    for (const Stack::Entry& entry : stack->entries) {
        delete entry.mc;
        entry.mod->DropRef();
    }
    ReplaceHeldRef(stack->base, static_cast<Object*>(nullptr));
    delete stack;
}

int IDerivedObject::NumModifiers() {
    return int(stack->entries.size());
}

Modifier* IDerivedObject::GetModifier(int index) {
    return index >= 0 && index < NumModifiers() ? stack->entries[index].mod : nullptr;
}

ModContext* IDerivedObject::GetModContext(int index) {
    return index >= 0 && index < NumModifiers() ? stack->entries[index].mc : nullptr;
}

void IDerivedObject::AddModifier(Modifier* mod, ModContext* mc, int before) {
    // Without a modifier, the context it would have owned is deleted here.
    if (!mod) {
        delete mc;
        return;
    }
    if (!mc)
        mc = new ModContext;
    mod->HoldRef();
    // Entry 0 is the top of the stack: with two modifiers, -3 inserts at the top and 99 inserts at
    // the bottom, at index 2.
    before = std::clamp(before, 0, NumModifiers());
    const Stack::Entry entry{mod, mc};
    stack->entries.insert(stack->entries.begin() + before, entry);
    // A new revision makes cached evaluations of this pipeline stale.
    stack->revision = NextPipelineRevision();
    HoldStackEntry(this, before, entry, StackChange::Added);
}

void IDerivedObject::DeleteModifier(int index) {
    if (index < 0 || index >= NumModifiers())
        return;
    Stack::Entry entry = stack->entries[index];
    stack->entries.erase(stack->entries.begin() + index);
    stack->revision = NextPipelineRevision();
    // When the change is recorded, the context is left with the record; otherwise nothing else
    // refers to it, so it is deleted here.
    if (!HoldStackEntry(this, index, entry, StackChange::Deleted))
        delete entry.mc;
    // The reference is dropped last, because DropRef may delete the modifier.
    entry.mod->DropRef();
}

Object* IDerivedObject::GetObjRef() {
    return stack->base;
}

void IDerivedObject::ReferenceObject(Object* obj) {
    // An object never becomes its own base.
    if (obj == this)
        return;
    ReplaceHeldRef(stack->base, obj);
    stack->revision = NextPipelineRevision();
}

unsigned IDerivedObject::Revision() const {
    return stack->revision;
}

IDerivedObject* CreateDerivedObject(Object* obj) {
    IDerivedObject* derived = new IDerivedObject;
    if (derived)
        derived->ReferenceObject(obj);
    return derived;
}
