// Object-space modifiers, their per-node contexts and local data.
#pragma once

#include "object.h"

class HOSTCORE_API LocalModData : public MaxHeapOperators {
  public:
    virtual ~LocalModData() {}
    virtual void* GetInterface(Class_ID) { return nullptr; }
    virtual LocalModData* Clone() = 0;
    virtual void* GetInterface(ULONG) { return nullptr; }
};

// Where a modifier applies on one node: a transform, a box and the modifier's local data. The
// context keeps its own copies of what it is given (the local data's made with Clone) and deletes
// them; the caller keeps what it passed.
class HOSTCORE_API ModContext : public MaxHeapOperators {
  public:
    Matrix3* tm = nullptr;
    Box3* box = nullptr;
    LocalModData* localData = nullptr;
    ModContext();
    ModContext(Matrix3* tm, Box3* box, LocalModData* localData);
    ModContext(const ModContext& other);
    ModContext& operator=(const ModContext&) = delete;
    ~ModContext();
};

class HOSTCORE_API Modifier : public BaseObject {
  public:
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    virtual Interval LocalValidity(TimeValue) { return FOREVER; }
    virtual ULONG ChannelsUsed() = 0;
    virtual ULONG ChannelsChanged() = 0;
    // Changes os->obj, the host's working copy. A modifier that cannot do its work for want of memory
    // sets os->obj to null: the evaluation then gives no object.
    virtual void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) = 0;
    virtual BOOL DependOnTopology(ModContext&) { return FALSE; }
    virtual Class_ID InputType() = 0;
    virtual BOOL ChangesSelType() { return (ChannelsChanged() & SUBSEL_TYPE_CHANNEL) ? TRUE : FALSE; }
    virtual IOResult SaveLocalData(ISave*, LocalModData*) { return IO_OK; }
    virtual IOResult LoadLocalData(ILoad*, LocalModData**) { return IO_OK; }
    virtual BOOL IsEnabled() { return enabled; }
    void EnableMod() { enabled = TRUE; }
    void DisableMod() { enabled = FALSE; }

  private:
    BOOL enabled = TRUE;
};
