// Object defaults, triangle mesh objects and the render-mesh protocol.
#include "host_internal.h"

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
    const Mesh& convertedMesh = static_cast<TriObject*>(converted)->GetMesh();
    Mesh* mesh = new Mesh(convertedMesh);
    if (mesh && !MeshCopied(*mesh, convertedMesh)) {
        delete mesh;
        mesh = nullptr;
    }
    converted->DeleteThis();
    needDelete = mesh != nullptr;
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
    if (!MeshCopied(copy->mesh, mesh)) {
        copy->DeleteThis();
        return nullptr;
    }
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
