// Roots of the host's object hierarchy: animatables, reference makers and reference targets.
#pragma once

#include "class_ids.h"
#include "ioapi.h"
#include "max_types.h"

class Interface;
class ReferenceTarget;

class HOSTCORE_API Animatable : public MaxHeapOperators {
  public:
    Animatable() {}
    virtual ~Animatable();
    virtual void GetClassName(CStr& s) { s = ""; }
    virtual Class_ID ClassID() { return Class_ID(0, 0); }
    virtual SClass_ID SuperClassID() = 0;
    // Releases the object; the host calls it instead of deleting plug-in objects itself.
    virtual void DeleteThis();
    virtual int NumSubs() { return 0; }
    virtual Animatable* SubAnim(int) { return nullptr; }
    virtual void BeginEditParams(Interface*, ULONG, Animatable*) {}
    virtual void EndEditParams(Interface*, ULONG, Animatable*) {}
};

class HOSTCORE_API ReferenceMaker : public Animatable {
  public:
    virtual int NumRefs() { return 0; }
    virtual ReferenceTarget* GetReference(int) { return nullptr; }
    virtual void SetReference(int, ReferenceTarget*) {}
    virtual RefResult NotifyRefChanged(const Interval&, ReferenceTarget*, PartID&, RefMessage, BOOL) {
        return REF_SUCCEED;
    }
    virtual IOResult Save(ISave*) { return IO_OK; }
    virtual IOResult Load(ILoad*) { return IO_OK; }
};

// Maps originals to their copies while the host clones a group of objects.
class RemapDir : public MaxHeapOperators {
  public:
    virtual ~RemapDir() {}
    virtual ReferenceTarget* FindMapping(ReferenceTarget* from) = 0;
};

class HOSTCORE_API ReferenceTarget : public ReferenceMaker {
  public:
    // The host's default: an object that cannot be copied yields null.
    virtual ReferenceTarget* Clone(RemapDir& remap);
    // Ownership as the host keeps it: every node, derived object, material or scene that refers
    // to a target holds it; the last release deletes it (DeleteThis).
    void HoldRef() { ++holders; }
    void DropRef();
    int HolderCount() const { return holders; }

  private:
    int holders = 0;
};

// Holds `target` for `owner`'s slot, releasing what the slot held before.
template <class T> void ReplaceHeldRef(T*& slot, T* target) {
    if (target)
        target->HoldRef();
    if (slot)
        slot->DropRef();
    slot = target;
}
