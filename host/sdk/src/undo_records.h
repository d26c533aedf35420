// What the host's setters put into the hold (hold.h) while it is on: records of a value, of a held
// reference and of a modifier stack entry. Each record holds the reference target whose member it points
// at, so that the member outlives the record; a node's members are not held that way (the node tree
// owns its nodes), which is why deleting a node forgets every step (Interface::DeleteNode).
#pragma once

#include "hold.h"
#include "host_internal.h"

// A member's value before a change, and after it once the change has been undone.
template <class T> class ValueRestore : public RestoreObj {
  public:
    ValueRestore(ReferenceTarget* owner, T& field) : owner(owner), field(field), before(field), after(field) {
        if (owner)
            owner->HoldRef();
    }
    ~ValueRestore() override {
        if (owner)
            owner->DropRef();
    }
    void Restore(int isUndo) override {
        if (isUndo)
            after = field;
        field = before;
    }
    void Redo() override { field = after; }
    int Size() override { return int(sizeof *this); }

  private:
    ReferenceTarget* owner;
    T& field;
    T before, after;
};

// A member that holds a reference target (ReplaceHeldRef): the record holds both targets it may put back.
template <class T> class HeldRefRestore : public RestoreObj {
  public:
    HeldRefRestore(ReferenceTarget* owner, T*& slot) : owner(owner), slot(slot) {
        if (owner)
            owner->HoldRef();
        ReplaceHeldRef(before, slot);
    }
    ~HeldRefRestore() override {
        ReplaceHeldRef(before, static_cast<T*>(nullptr));
        ReplaceHeldRef(after, static_cast<T*>(nullptr));
        if (owner)
            owner->DropRef();
    }
    void Restore(int isUndo) override {
        if (isUndo)
            ReplaceHeldRef(after, slot);
        ReplaceHeldRef(slot, before);
    }
    void Redo() override { ReplaceHeldRef(slot, after); }
    int Size() override { return int(sizeof *this); }

  private:
    ReferenceTarget* owner;
    T*& slot;
    T* before = nullptr;
    T* after = nullptr;
};

// Records field of owner (null for a node) before a change, when the hold is on.
template <class T> void HoldValue(ReferenceTarget* owner, T& field) {
    if (theHold.Holding())
        theHold.Put(new ValueRestore<T>(owner, field));
}

template <class T> void HoldHeldRef(ReferenceTarget* owner, T*& slot) {
    if (theHold.Holding())
        theHold.Put(new HeldRefRestore<T>(owner, slot));
}

// A node's object reference before a change; the node evaluates afresh after an undo or a redo.
void HoldObjectRef(INode* node);

enum class StackChange { Added, Deleted };

// An entry just added to (or deleted from) a derived object's stack at index. For a deleted entry the
// record takes the entry's context; returns false, the context still the caller's, when nothing was
// recorded.
bool HoldStackEntry(IDerivedObject* derived, int index, const HostAccess::StackEntry& entry,
                    StackChange change);
