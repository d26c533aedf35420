// Object defaults, triangle mesh objects and the render-mesh protocol.
#include "object.h"

Interval Object::ChannelValidity(TimeValue, int nchan) {
    return nchan >= 0 && nchan < 3 ? validity[nchan] : FOREVER;
}

void Object::UpdateValidity(int nchan, Interval v) {
    if (nchan >= 0 && nchan < 3)
        validity[nchan] &= v;
}

// Geometry that is not a mesh itself renders through a mesh object made for the occasion: the
// caller receives a mesh of its own and deletes it.
Mesh* GeomObject::GetRenderMesh(TimeValue t, INode*, View&, BOOL& needDelete) {
    needDelete = FALSE;
    if (!CanConvertToType(triObjectClassID))
        return nullptr;
    Object* converted = ConvertToType(t, triObjectClassID);
    if (!converted)
        return nullptr;
    Mesh* mesh = new Mesh(static_cast<TriObject*>(converted)->GetMesh());
    converted->DeleteThis();
    if (mesh)
        needDelete = TRUE;
    return mesh;
}

Object* TriObject::ConvertToType(TimeValue, Class_ID classID) {
    return classID == triObjectClassID ? MakeShallowCopy() : nullptr;
}

Object* TriObject::MakeShallowCopy() {
    TriObject* copy = CreateNewTriObject();
    if (!copy)
        return nullptr;
    copy->mesh = mesh;
    copy->genUVW = genUVW;
    copy->renderable = renderable;
    return copy;
}

ReferenceTarget* TriObject::Clone(RemapDir&) {
    return MakeShallowCopy();
}

Mesh* TriObject::GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) {
    needDelete = FALSE;
    return &mesh;
}

TriObject* CreateNewTriObject() {
    return new TriObject;
}
