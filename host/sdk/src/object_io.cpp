// Scene-file data of the built-in objects. Every count read back is checked against the bytes
// of its chunk, and a mesh is accepted only when every face refers to existing vertices.
#include "chunk_stream.h"
#include "primitives.h"

#include <cstring>

namespace {
// Chunk identifiers of the scene file; each kind of data is written in its own chunk.
enum : USHORT {
    GEOM_FLAGS_CHUNK = 0x0100,
    PRIMITIVE_CHUNK = 0x0110,
    MESH_VERTS_CHUNK = 0x0121,
    MESH_FACES_CHUNK = 0x0122,
    MESH_MAP_CHUNK = 0x0123,
    LIGHT_CHUNK = 0x0130,
    CAMERA_CHUNK = 0x0140,
};

// Records are written and read as raw bytes, so these sizes fix the layout on disk.
static_assert(sizeof(Point3) == 12 && sizeof(Face) == 20 && sizeof(TVFace) == 12, "packed file records");

void SaveGeomFlags(ISave* isave, GeomObject* obj) {
    // Two ints, each 0 or 1: whether mapping coordinates are generated and whether the object
    // renders.
    int flags[2] = {obj->HasUVW() ? 1 : 0, obj->IsRenderable() ? 1 : 0};
    WriteChunk(isave, GEOM_FLAGS_CHUNK, flags, sizeof(flags));
}

bool LoadGeomFlags(ILoad* iload, GeomObject* obj) {
    // A flags chunk must yield both ints; a shorter read fails the load.
    int flags[2];
    if (!ReadExact(iload, flags, sizeof(flags)))
        return false;
    obj->SetGenUVW(flags[0] != 0);
    obj->SetRenderable(flags[1] != 0);
    return true;
}

// The layout that ReadArray reads back: a 4-byte count followed by count records of sizeof(T)
// bytes each.
template <class T> void WriteArray(ISave* isave, const T* items, int count) {
    ULONG n;
    isave->Write(&count, 4, &n);
    isave->Write(items, ULONG(sizeof(T)) * ULONG(count), &n);
}

// Reads a count and that many records through `resize` (which sizes the target and returns
// its array, or null).
template <class T, class R> bool ReadArray(ILoad* iload, R resize) {
    int count;
    // The count is checked against the bytes left in the chunk before anything is allocated. For
    // example, with 100 bytes left and 12-byte Point3 records, at most 8 are accepted, so a large
    // count cannot make resize allocate more than the chunk can fill.
    if (!ReadValue(iload, count) || count < 0 || std::size_t(count) > LoadRemaining(iload) / sizeof(T))
        return false;
    T* items = resize(count);
    // A null array means the allocation failed, unless no records were asked for.
    return (items || count == 0) && ReadExact(iload, items, ULONG(sizeof(T) * count));
}

bool LoadMap(ILoad* iload, Mesh& mesh) {
    int mp;
    // A map chunk names its channel first. Channels outside [0, MAX_MESHMAPS) are rejected before
    // any array is touched.
    if (!ReadValue(iload, mp) || mp < 0 || mp >= MAX_MESHMAPS)
        return false;
    return ReadArray<UVVert>(
               iload, [&](int n) { return mesh.setNumMapVerts(mp, n) ? mesh.mapVerts(mp) : nullptr; }) &&
           ReadArray<TVFace>(iload,
                             [&](int n) { return mesh.setNumMapFaces(mp, n) ? mesh.mapFaces(mp) : nullptr; });
}

bool IndicesBelow(const DWORD* v, int limit) {
    // The indices are unsigned, so one comparison per corner also rules out values that were
    // negative as ints.
    return v[0] < DWORD(limit) && v[1] < DWORD(limit) && v[2] < DWORD(limit);
}

// Faces and map faces refer only to vertices that exist, and each map has one face per face.
bool MeshConsistent(Mesh& mesh) {
    // Runs after all chunks are read, because the faces chunk may come before the vertex chunk it
    // refers to.
    for (int i = 0; i < mesh.numFaces; i++)
        if (!IndicesBelow(mesh.faces[i].v, mesh.numVerts))
            return false;
    for (int mp = 0; mp < mesh.getNumMaps(); mp++) {
        if (!mesh.mapSupport(mp))
            continue;
        // A supported map must have exactly one map face per geometric face.
        if (mesh.getNumMapFaces(mp) != mesh.numFaces)
            return false;
        for (int i = 0; i < mesh.numFaces; i++)
            if (!IndicesBelow(mesh.mapFaces(mp)[i].t, mesh.getNumMapVerts(mp)))
                return false;
    }
    return true;
}
} // namespace

void SaveMesh(ISave* isave, Mesh& mesh) {
    isave->BeginChunk(MESH_VERTS_CHUNK);
    WriteArray(isave, mesh.verts, mesh.numVerts);
    isave->EndChunk();
    isave->BeginChunk(MESH_FACES_CHUNK);
    WriteArray(isave, mesh.faces, mesh.numFaces);
    isave->EndChunk();
    // Only channels with map support are written, each in its own chunk led by its channel number.
    for (int mp = 0; mp < mesh.getNumMaps(); mp++) {
        if (!mesh.mapSupport(mp))
            continue;
        isave->BeginChunk(MESH_MAP_CHUNK);
        WriteValue(isave, mp);
        WriteArray(isave, mesh.mapVerts(mp), mesh.getNumMapVerts(mp));
        WriteArray(isave, mesh.mapFaces(mp), mesh.getNumMapFaces(mp));
        isave->EndChunk();
    }
}

// Reads the mesh chunks at the current level; chunks of other kinds are left to `other`.
template <class F> IOResult LoadMeshAnd(ILoad* iload, Mesh& mesh, F other) {
    IOResult res = ForEachChunk(iload, [&](USHORT id) {
        switch (id) {
        case MESH_VERTS_CHUNK:
            return ReadArray<Point3>(iload,
                                     [&](int n) { return mesh.setNumVerts(n) ? mesh.verts : nullptr; });
        case MESH_FACES_CHUNK:
            return ReadArray<Face>(iload, [&](int n) { return mesh.setNumFaces(n) ? mesh.faces : nullptr; });
        case MESH_MAP_CHUNK:
            return LoadMap(iload, mesh);
        default:
            return other(id);
        }
    });
    // Even when every chunk reads, the mesh is rejected if its indices do not line up.
    return res == IO_OK && MeshConsistent(mesh) ? IO_OK : IO_ERROR;
}

IOResult TriObject::Save(ISave* isave) {
    SaveGeomFlags(isave, this);
    SaveMesh(isave, mesh);
    return IO_OK;
}

IOResult TriObject::Load(ILoad* iload) {
    return LoadMeshAnd(iload, mesh,
                       [&](USHORT id) { return id != GEOM_FLAGS_CHUNK || LoadGeomFlags(iload, this); });
}

IOResult PrimitiveObject::Save(ISave* isave) {
    SaveGeomFlags(isave, this);
    WriteChunk(isave, PRIMITIVE_CHUNK, params, sizeof(params));
    return IO_OK;
}

IOResult PrimitiveObject::Load(ILoad* iload) {
    return ForEachChunk(iload, [&](USHORT id) {
        if (id == GEOM_FLAGS_CHUNK)
            return LoadGeomFlags(iload, this);
        // Parameters are accepted only when they also pass the kind's limits.
        return id != PRIMITIVE_CHUNK ||
               (ReadExact(iload, params, sizeof(params)) && PrimitiveParamsValid(kind, params));
    });
}

namespace {
struct LightRecord {
    int type;
    Color color;
    float intensity, hotspot, falloff, aspect;
    int coneShape;
};

struct CameraRecord {
    float fov;
    int targeted;
};
} // namespace

IOResult GenLight::Save(ISave* isave) {
    // Fields are written in the record's declared order, and Load reads them back in the same
    // layout.
    LightRecord r{type, color, intensity, hotspot, falloff, aspect, coneShape};
    WriteChunk(isave, LIGHT_CHUNK, &r, sizeof(r));
    return IO_OK;
}

IOResult GenLight::Load(ILoad* iload) {
    return LoadRecord<LightRecord>(iload, LIGHT_CHUNK, [&](const LightRecord& r) {
        type = r.type;
        color = r.color;
        intensity = r.intensity;
        hotspot = r.hotspot;
        falloff = r.falloff;
        aspect = r.aspect;
        coneShape = r.coneShape;
    });
}

IOResult GenCamera::Save(ISave* isave) {
    // The bool is stored as an int 0 or 1; on load any non-zero value counts as targeted.
    CameraRecord r{fov, targeted ? 1 : 0};
    WriteChunk(isave, CAMERA_CHUNK, &r, sizeof(r));
    return IO_OK;
}

IOResult GenCamera::Load(ILoad* iload) {
    return LoadRecord<CameraRecord>(iload, CAMERA_CHUNK, [&](const CameraRecord& r) {
        fov = r.fov;
        targeted = r.targeted != 0;
    });
}
