#include "export/mesh_writer.h"

#include "exchange/chunk_ids.h"
#include "exchange/exchange_contract.h"
#include "export/arctangent.h"
#include "export/node_chunk.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "the file's values are written as they lie in memory");
static_assert(sizeof(Point3) == 12, "vertices are written straight from the host's arrays");

namespace {

// Words of the largest batch: 128 KiB. ChunkFile gathers blocks this small in its own buffer and writes
// them a mebibyte at a time (fewer, larger writes cost less than the copy).
const size_t maxBatchWords = size_t(1) << 15;
// Words of the largest record.
const int maxRecordWords = UV_FLOATS_PER_FACE;

// Writes `count` records of `recordWords` 32-bit words in large batches: fill(first, n, out) lays records
// first .. first + n - 1 out one after the other at out. Without room for a batch, one record at a time.
template <class Fill>
void WriteRecords(ChunkFile& chunkFile, RecordBatch& batch, int count, int recordWords, Fill fill) {
    int perBatch = static_cast<int>(maxBatchWords) / recordWords;
    if (count < perBatch)
        perBatch = count;
    uint32_t single[maxRecordWords];
    uint32_t* out = batch.Words(static_cast<size_t>(perBatch) * recordWords);
    if (!out) {
        out = single;
        perBatch = 1;
    }
    for (int first = 0; first < count; first += perBatch) {
        const int n = count - first < perBatch ? count - first : perBatch;
        fill(first, n, out);
        chunkFile.Write(out, n * recordWords * 4);
    }
}

// Replaces every float of the words that is not finite (all exponent bits set: infinity or NaN) by 0.0.
// Without branches and in groups of eight, so that the compiler works on several words at once.
void ZeroNonFinite(uint32_t* words, size_t count) {
    const auto zeroed = [](uint32_t word) {
        return word & -static_cast<uint32_t>((word & 0x7F800000u) != 0x7F800000u);
    };
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        for (size_t k = 0; k < 8; ++k)
            words[i + k] = zeroed(words[i + k]);
    for (; i < count; ++i)
        words[i] = zeroed(words[i]);
}

bool IsFinite(const Point3& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// The point with every non-finite component replaced by 0.0.
Point3 Finite(const Point3& p) {
    if (IsFinite(p))
        return p;
    return Point3(std::isfinite(p.x) ? p.x : 0.0f, std::isfinite(p.y) ? p.y : 0.0f,
                  std::isfinite(p.z) ? p.z : 0.0f);
}

// Vertex count and vertices, non-finite components written as 0.0; the host's array itself is never
// changed.
void WriteVertices(ChunkFile& chunkFile, RecordBatch& batch, const Mesh& mesh) {
    WriteInt(chunkFile, mesh.numVerts);
    WriteRecords(chunkFile, batch, mesh.numVerts, 3, [&](int first, int n, uint32_t* out) {
        memcpy(out, mesh.verts + first, static_cast<size_t>(n) * sizeof(Point3));
        ZeroNonFinite(out, 3 * static_cast<size_t>(n));
    });
}

// Face count, then per face its three vertex indices and its flags word.
void WriteFaces(ChunkFile& chunkFile, RecordBatch& batch, const Mesh& mesh) {
    WriteInt(chunkFile, mesh.numFaces);
    WriteRecords(chunkFile, batch, mesh.numFaces, 4, [&](int first, int n, uint32_t* out) {
        for (const Face* face = mesh.faces + first; n-- > 0; ++face, out += 4) {
            out[0] = face->v[0];
            out[1] = face->v[1];
            out[2] = face->v[2];
            out[3] = face->flags;
        }
    });
}

// Texture corners from map channel 1; a map vertex index outside the map gives (0, 0, 0).
void WriteMappedCorners(ChunkFile& chunkFile, RecordBatch& batch, const Mesh& mesh) {
    const UVVert* mapVerts = mesh.mapVerts(1);
    const TVFace* mapFaces = mesh.mapFaces(1);
    const DWORD mapVertCount = static_cast<DWORD>(mesh.getNumMapVerts(1));
    const Point3 none(0.0f, 0.0f, 0.0f);
    WriteInt(chunkFile, mesh.numFaces);
    WriteRecords(chunkFile, batch, mesh.numFaces, UV_FLOATS_PER_FACE, [&](int first, int n, uint32_t* out) {
        uint32_t* corner = out;
        for (const TVFace* face = mapFaces + first; face < mapFaces + first + n; ++face)
            for (const DWORD index : face->t) {
                memcpy(corner, index < mapVertCount ? &mapVerts[index] : &none, 12);
                corner += 3;
            }
        ZeroNonFinite(out, UV_FLOATS_PER_FACE * static_cast<size_t>(n));
    });
}

// Adds 1 to the coordinate of every corner that lies more than half a turn below the largest one, so
// that a face across the seam does not span the whole texture.
void CorrectSeam(Point3 (&corners)[3], int axis) {
    float largest = corners[0][axis];
    if (corners[1][axis] > largest)
        largest = corners[1][axis];
    if (corners[2][axis] > largest)
        largest = corners[2][axis];
    const float limit = largest - 0.5f;
    for (Point3& corner : corners)
        if (corner[axis] < limit)
            corner[axis] += 1.0f;
}

// Centre of the box of the vertices that the faces use; an index outside the vertex array stands for
// the origin.
Point3 UsedCentre(const Mesh& mesh) {
    std::vector<bool> used(static_cast<size_t>(mesh.numVerts));
    bool outside = false;
    for (int i = 0; i < mesh.numFaces; ++i)
        for (const DWORD index : mesh.faces[i].v) {
            if (index < static_cast<DWORD>(mesh.numVerts))
                used[index] = true;
            else
                outside = true;
        }
    Box3 box;
    if (outside)
        box += Point3(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < mesh.numVerts; ++i)
        if (used[static_cast<size_t>(i)])
            box += Finite(mesh.verts[i]);
    return Point3((box.pmin.x + box.pmax.x) * 0.5f, (box.pmin.y + box.pmax.y) * 0.5f,
                  (box.pmin.z + box.pmax.z) * 0.5f);
}

// Texture corners of a mesh without map channel 1: spherical coordinates around the centre of the box
// of the vertices that the faces use.
void WriteSphericalCorners(ChunkFile& chunkFile, RecordBatch& batch, const Mesh& mesh) {
    if (mesh.numFaces < 1) {
        WriteInt(chunkFile, 0);
        return;
    }
    const Point3 centre = UsedCentre(mesh);
    std::vector<Point3> uv(static_cast<size_t>(mesh.numVerts));
    for (int i = 0; i < mesh.numVerts; ++i)
        uv[static_cast<size_t>(i)] = SphericalUV(Finite(mesh.verts[i]) - centre);
    const Point3 outside = SphericalUV(Point3(0.0f, 0.0f, 0.0f) - centre);

    WriteInt(chunkFile, mesh.numFaces);
    const DWORD count = static_cast<DWORD>(mesh.numVerts);
    WriteRecords(chunkFile, batch, mesh.numFaces, UV_FLOATS_PER_FACE, [&](int first, int n, uint32_t* out) {
        for (const Face* face = mesh.faces + first; n-- > 0; ++face, out += UV_FLOATS_PER_FACE) {
            const DWORD* v = face->v;
            Point3 corners[3] = {v[0] < count ? uv[v[0]] : outside, v[1] < count ? uv[v[1]] : outside,
                                 v[2] < count ? uv[v[2]] : outside};
            CorrectSeam(corners, 0);
            CorrectSeam(corners, 1);
            memcpy(out, corners, UV_BYTES_PER_FACE);
        }
    });
}

void WriteMesh(ChunkFile& chunkFile, RecordBatch& batch, const Mesh& mesh) {
    WriteVertices(chunkFile, batch, mesh);
    WriteFaces(chunkFile, batch, mesh);
    if (mesh.mapSupport(1))
        WriteMappedCorners(chunkFile, batch, mesh);
    else
        WriteSphericalCorners(chunkFile, batch, mesh);
}

Mesh* RenderMesh(Object* evaluated, TimeValue t, INode* node, View& view, BOOL& needDelete) {
    needDelete = FALSE;
    if (!evaluated || evaluated->SuperClassID() != GEOMOBJECT_CLASS_ID)
        return nullptr;
    return static_cast<GeomObject*>(evaluated)->GetRenderMesh(t, node, view, needDelete);
}

// Whether a node listed as geometry should have a mesh that the host did not make: its evaluation gave
// no object (the export found one when it listed the node), or geometry that converts to a mesh gave
// none. Both happen only when memory runs out.
bool MeshMissing(Object* evaluated, const Mesh* mesh) {
    return !evaluated || (!mesh && evaluated->SuperClassID() == GEOMOBJECT_CLASS_ID &&
                          evaluated->CanConvertToType(triObjectClassID));
}

} // namespace

uint32_t* RecordBatch::Words(size_t count) {
    if (count > size) {
        words.reset(new (std::nothrow) uint32_t[count]);
        size = words ? count : 0;
    }
    return words.get();
}

int WriteMeshNode(UtilityRecord& record, INode* node, const SlotCell* slots, ChunkFile& chunkFile,
                  ParentChoice parents) {
    RecordBatch batch;
    return WriteMeshNode(record, node, slots, chunkFile, parents, batch);
}

int WriteMeshNode(UtilityRecord& record, INode* node, const SlotCell* slots, ChunkFile& chunkFile,
                  ParentChoice parents, RecordBatch& batch) {
    const TimeValue t = record.hostInterface->GetTime();
    Object* evaluated = node->EvalWorldState(t, TRUE).obj;
    NodePlacement placement = PlaceNode(record, node, parents);
    if (IsInstanceMaster(record, node)) {
        const INT_PTR holder = HolderIndex(record, node);
        if (!holder)
            return 0;
        CStr holderName("_");
        holderName += node->GetName();
        chunkFile.BeginChunk(CHUNK_NULL, static_cast<uint64_t>(holder), holderName);
        WritePlacement(chunkFile, placement);
        chunkFile.EndChunk();
        placement = {Matrix3(), static_cast<UINT_PTR>(holder)};
    }

    BeginNodeChunk(chunkFile, CHUNK_MESH, node, placement);
    WriteSlots(chunkFile, slots);
    NullView view;
    BOOL needDelete = FALSE;
    Mesh* mesh = RenderMesh(evaluated, t, node, view, needDelete);
    if (mesh) {
        WriteMesh(chunkFile, batch, *mesh);
        if (needDelete)
            delete mesh;
    } else {
        const int noMesh[3] = {0, 0, 0};
        chunkFile.Write(noMesh, sizeof noMesh);
    }
    chunkFile.EndChunk();
    return MeshMissing(evaluated, mesh) ? 0 : 1;
}

Point3 SphericalUV(const Point3& point) {
    const float x = point.x, y = point.y, z = point.z;
    const float u = static_cast<float>((Arctangent2(x, y) + 3.14159265359) * 0.159154943092);
    const float v =
        static_cast<float>((Arctangent2(z, sqrtf(x * x + y * y)) + 1.5707963268) * 0.318309886184);
    return Point3(u, v, 0.0f);
}
