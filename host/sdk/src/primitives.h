// The host's built-in parametric objects, shared by the object factories, the class directory
// and the scene file.
#pragma once

#include "hostapi.h"

// One kind of parametric geometry: its class, name, mesh builder, default parameters and the largest
// value of each parameter. Sizes lie within plus or minus their limit; segment counts (limits below
// maxSize) between 0 and theirs, and builders take at least the few segments a shape needs.
struct PrimitiveKind {
    Class_ID classID;
    const char* name;
    // False when the mesh's arrays could not be allocated.
    bool (*build)(Mesh& mesh, const float* params, bool uvw);
    float defaults[4];
    float limits[4];
};

// Whether the parameters are finite and within the kind's limits (scene files are checked with it).
bool PrimitiveParamsValid(const PrimitiveKind& kind, const float* params);

const PrimitiveKind* FindPrimitiveKind(Class_ID id);
int NumPrimitiveKinds();
const PrimitiveKind& GetPrimitiveKind(int i);

// Geometry described by up to four numbers that evaluates to a triangle mesh; it generates
// mapping coordinates unless told otherwise.
class PrimitiveObject : public GeomObject {
  public:
    explicit PrimitiveObject(const PrimitiveKind& kind);
    Class_ID ClassID() override { return kind.classID; }
    void GetClassName(CStr& s) override { s = kind.name; }
    const char* GetObjectName() override { return kind.name; }
    int CanConvertToType(Class_ID classID) override;
    Object* ConvertToType(TimeValue t, Class_ID classID) override;
    Object* MakeShallowCopy() override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

    const PrimitiveKind& kind;
    float params[4];
};

// Shapes and helpers that carry nothing but their identity.
template <class Base> class PlainObject : public Base {
  public:
    PlainObject(Class_ID id, const char* name) : id(id), name(name) {}
    Class_ID ClassID() override { return id; }
    void GetClassName(CStr& s) override { s = name; }
    const char* GetObjectName() override { return name; }
    Object* MakeShallowCopy() override { return new PlainObject(id, name); }
    ReferenceTarget* Clone(RemapDir&) override { return MakeShallowCopy(); }

  private:
    Class_ID id;
    const char* name;
};
