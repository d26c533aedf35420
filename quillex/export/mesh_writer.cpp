#include "export/mesh_writer.h"

#include "exchange/chunk_ids.h"
#include "exchange/exchange_contract.h"
#include "export/arctangent.h"
#include "export/node_chunk.h"
#include "record/host_allocator.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

static_assert(std::endian::native == std::endian::little,
              "the file's values are written as they lie in memory");
static_assert(sizeof(Point3) == 12, "vertices are written straight from the host's arrays");

namespace {

// Bytes of the largest block of records: 128 KiB. Blocks are filled in place in the chunk file's buffer,
// which hands them to the file a mebibyte at a time (fewer, larger writes cost less).
const int maxBlockBytes = 1 << 17;
// Bytes of the largest record.
const int maxRecordBytes = UV_BYTES_PER_FACE;

// Writes `count` records of `recordBytes` bytes in large blocks: fill(first, n, out) lays records
// first .. first + n - 1 out one after the other at out, which has no particular alignment. Blocks are
// filled in the chunk file's buffer; without room there, one record at a time goes through Write, until
// the file refuses one.
template <class Fill> void WriteRecords(ChunkFile& chunkFile, int count, int recordBytes, Fill fill) {
    const int perBlock = maxBlockBytes / recordBytes;
    for (int first = 0; first < count;) {
        const int n = count - first < perBlock ? count - first : perBlock;
        if (unsigned char* out = chunkFile.PayloadRoom(n * recordBytes)) {
            fill(first, n, out);
            first += n;
            continue;
        }
        unsigned char single[maxRecordBytes];
        fill(first, 1, single);
        if (!chunkFile.Write(single, recordBytes))
            return;
        ++first;
    }
}

// Replaces every float of the bytes that is not finite (all exponent bits set: infinity or NaN) by 0.0.
// Without branches and in groups of eight, so that the compiler works on several words at once.
void ZeroNonFinite(unsigned char* bytes, size_t words) {
    const auto zero = [](unsigned char* at) {
        uint32_t word;
        memcpy(&word, at, 4);
        word &= -static_cast<uint32_t>((word & 0x7F800000u) != 0x7F800000u);
        memcpy(at, &word, 4);
    };
    size_t i = 0;
    for (; i + 8 <= words; i += 8)
        for (size_t k = 0; k < 8; ++k)
            zero(bytes + 4 * (i + k));
    for (; i < words; ++i)
        zero(bytes + 4 * i);
}

// Whether every component of the points is finite. Without branches and in groups of eight, like
// ZeroNonFinite: an exponent with all bits set carries into the top bit when its lowest bit is added.
bool AllFinite(const Point3* points, int count) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(points);
    const size_t words = 3 * static_cast<size_t>(count);
    const auto carry = [](const unsigned char* at) {
        uint32_t word;
        memcpy(&word, at, 4);
        return (word & 0x7F800000u) + 0x00800000u;
    };
    uint32_t carries = 0;
    size_t i = 0;
    for (; i + 8 <= words; i += 8)
        for (size_t k = 0; k < 8; ++k)
            carries |= carry(bytes + 4 * (i + k));
    for (; i < words; ++i)
        carries |= carry(bytes + 4 * i);
    return (carries & 0x80000000u) == 0;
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
// changed. Finite vertices, the usual case, are written straight from the host's array. A mesh without
// vertices (of points or lines only, or empty) may have no array at all: nothing is read from it.
void WriteVertices(ChunkFile& chunkFile, const Mesh& mesh) {
    WriteInt(chunkFile, mesh.numVerts);
    if (mesh.numVerts <= 0)
        return;
    const int64_t bytes = static_cast<int64_t>(mesh.numVerts) * static_cast<int64_t>(sizeof(Point3));
    if (bytes <= INT32_MAX && AllFinite(mesh.verts, mesh.numVerts)) {
        chunkFile.Write(mesh.verts, static_cast<int>(bytes));
        return;
    }
    WriteRecords(chunkFile, mesh.numVerts, 12, [&](int first, int n, unsigned char* out) {
        memcpy(out, mesh.verts + first, static_cast<size_t>(n) * sizeof(Point3));
        ZeroNonFinite(out, 3 * static_cast<size_t>(n));
    });
}

// Face count, then per face its three vertex indices and its flags word.
void WriteFaces(ChunkFile& chunkFile, const Mesh& mesh) {
    WriteInt(chunkFile, mesh.numFaces);
    WriteRecords(chunkFile, mesh.numFaces, 16, [&](int first, int n, unsigned char* out) {
        for (const Face* face = mesh.faces + first; n-- > 0; ++face, out += 16) {
            memcpy(out, face->v, 12);
            memcpy(out + 12, &face->flags, 4);
        }
    });
}

// Texture corners from map channel 1; a map vertex index outside the map gives (0, 0, 0). Non-finite
// values are looked for once in the map's vertices, and only when there are some, in the corners.
void WriteMappedCorners(ChunkFile& chunkFile, const Mesh& mesh) {
    const UVVert* mapVerts = mesh.mapVerts(1);
    const TVFace* mapFaces = mesh.mapFaces(1);
    const int mapVertCount = mesh.getNumMapVerts(1);
    const bool finite = AllFinite(mapVerts, mapVertCount);
    const Point3 none(0.0f, 0.0f, 0.0f);
    WriteInt(chunkFile, mesh.numFaces);
    WriteRecords(chunkFile, mesh.numFaces, UV_BYTES_PER_FACE, [&](int first, int n, unsigned char* out) {
        unsigned char* corner = out;
        for (const TVFace* face = mapFaces + first; face < mapFaces + first + n; ++face)
            for (const DWORD index : face->t) {
                memcpy(corner, index < static_cast<DWORD>(mapVertCount) ? &mapVerts[index] : &none, 12);
                corner += 12;
            }
        if (!finite)
            ZeroNonFinite(out, UV_FLOATS_PER_FACE * static_cast<size_t>(n));
    });
}

// Adds 1 to each of the three u coordinates that lies more than half a turn below the largest of them,
// so that a face across the seam does not span the whole texture. Only the longitude wraps around: the
// latitude runs from pole to pole, and a face that spans more than half of it keeps its v. Without
// branches, as faces cross the seam at random: a coordinate that stays gets 0.0 added, which keeps its
// bits, because spherical coordinates are never zero or NaN (see SphericalU).
void CorrectSeam(float& a, float& b, float& c) {
    float largest = a;
    largest = b > largest ? b : largest;
    largest = c > largest ? c : largest;
    const float limit = largest - 0.5f;
    a += a < limit ? 1.0f : 0.0f;
    b += b < limit ? 1.0f : 0.0f;
    c += c < limit ? 1.0f : 0.0f;
}

// Centre of the box of the vertices that the faces use; an index outside the vertex array stands for
// the origin.
Point3 UsedCentre(const Mesh& mesh) {
    // One byte per vertex and a last one for the indices outside, set without branches.
    const DWORD count = static_cast<DWORD>(mesh.numVerts);
    HostVector<unsigned char> used(static_cast<size_t>(count) + 1);
    for (const Face* face = mesh.faces; face < mesh.faces + mesh.numFaces; ++face)
        for (const DWORD index : face->v)
            used[index < count ? index : count] = 1;
    Box3 box;
    if (used[count])
        box += Point3(0.0f, 0.0f, 0.0f);
    for (DWORD i = 0; i < count; ++i)
        if (used[i])
            box += Finite(mesh.verts[i]);
    return Point3((box.pmin.x + box.pmax.x) * 0.5f, (box.pmin.y + box.pmax.y) * 0.5f,
                  (box.pmin.z + box.pmax.z) * 0.5f);
}

// u from a longitude and v from a latitude in [-pi, pi]. Neither is ever NaN or zero for an angle that
// is not NaN: no float lies on the constants that move the angles to zero, nor within a rounding of them.
float SphericalU(float longitude) {
    return static_cast<float>((longitude + 3.14159265359) * 0.159154943092);
}
float SphericalV(float latitude) {
    return static_cast<float>((latitude + 1.5707963268) * 0.318309886184);
}

// Points whose spherical coordinates are computed together: their arctangents go through the vector
// lanes side by side.
const int sphericalGroup = 64;

// Spherical coordinates (u, v) of n points around a centre, non-finite components read as 0.0: uv[i] is
// SphericalUV(Finite(points[i]) - centre).
void SphericalUVs(const Point3* points, int n, const Point3& centre, std::array<float, 2>* uv) {
    float x[sphericalGroup], y[sphericalGroup], z[sphericalGroup], across[sphericalGroup];
    float longitude[sphericalGroup], latitude[sphericalGroup];
    for (int first = 0; first < n; first += sphericalGroup) {
        const int count = n - first < sphericalGroup ? n - first : sphericalGroup;
        for (int i = 0; i < count; ++i) {
            const Point3 p = Finite(points[first + i]) - centre;
            x[i] = p.x;
            y[i] = p.y;
            z[i] = p.z;
            across[i] = sqrtf(p.x * p.x + p.y * p.y);
        }
        Arctangents2(x, y, longitude, static_cast<size_t>(count));
        Arctangents2(z, across, latitude, static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            uv[first + i] = {SphericalU(longitude[i]), SphericalV(latitude[i])};
    }
}

// The spherical coordinates of a mesh's vertices around a centre, by vertex index, each computed when a
// face first needs it and kept in a small table while no other index takes its place. Faces that lie
// near each other mostly use vertices that lie near each other, so each vertex is computed about once,
// and the export needs no array as large as the mesh: under Wine such an array is new memory for every
// export, and bringing in its pages costs more than computing its coordinates. Faces that use their
// vertices in no such order would have them computed again and again: once the table has computed a
// quarter more coordinates than the mesh has vertices, every vertex is computed once into an array of
// them all.
class SphericalVertices {
  public:
    SphericalVertices(const Mesh& mesh, const Point3& centre)
        : verts(mesh.verts), count(static_cast<DWORD>(mesh.numVerts)), centre(centre),
          mask(TableSize(count) - 1), table(mask + 1, Entry{noIndex, {}}) {
        const Point3 origin(0.0f, 0.0f, 0.0f);
        SphericalUVs(&origin, 1, centre, &outside);
    }
    // Computes the vertices of a run of faces ahead, when their indices lie closer together than the
    // table's size, as the faces of most meshes do: those that the table lacks, in groups.
    void Prepare(const Face* faces, int n) {
        if (!all.empty())
            return;
        DWORD low = noIndex, high = 0;
        for (const Face* face = faces; face < faces + n; ++face)
            for (const DWORD index : face->v)
                if (index < count) {
                    low = index < low ? index : low;
                    high = index > high ? index : high;
                }
        if (low > high || high - low > mask)
            return;
        DWORD missing[sphericalGroup];
        int lacking = 0;
        for (DWORD index = low; index <= high; ++index) {
            if (table[index & mask].index == index)
                continue;
            missing[lacking++] = index;
            if (lacking == sphericalGroup) {
                ComputeIntoTable(missing, lacking);
                lacking = 0;
            }
        }
        ComputeIntoTable(missing, lacking);
    }
    // (u, v) of the vertex, or of the origin for an index outside the vertex array.
    std::array<float, 2> Of(DWORD index) {
        if (index >= count)
            return outside;
        const Entry& entry = table[index & mask];
        return entry.index == index ? entry.uv : Compute(index);
    }

  private:
    struct Entry {
        DWORD index;
        std::array<float, 2> uv;
    };
    // Entries of the table, a power of two: at most 96 KiB, which stays in the cache, and no more than
    // the vertices need, as a scene may hold thousands of small meshes.
    static const DWORD largestTable = 8192;
    static DWORD TableSize(DWORD vertices) {
        DWORD size = 1;
        while (size < vertices && size < largestTable)
            size *= 2;
        return size;
    }
    // Never a vertex index: a mesh has at most INT_MAX vertices.
    static const DWORD noIndex = 0xFFFFFFFFu;

    // Computes n vertices (n at most sphericalGroup) into their entries of the table.
    void ComputeIntoTable(const DWORD* indices, int n) {
        Point3 points[sphericalGroup];
        std::array<float, 2> uv[sphericalGroup];
        for (int i = 0; i < n; ++i)
            points[i] = verts[indices[i]];
        SphericalUVs(points, n, centre, uv);
        for (int i = 0; i < n; ++i)
            table[indices[i] & mask] = {indices[i], uv[i]};
        computed += static_cast<uint64_t>(n);
    }
    // A vertex that is not in the table: from the array of them all once there is one, else computed
    // into the table. Entries stay right when the array comes, as a vertex's coordinates never change.
    std::array<float, 2> Compute(DWORD index) {
        if (all.empty() && computed + 1 > count + count / 4ull) {
            all.resize(count);
            SphericalUVs(verts, static_cast<int>(count), centre, all.data());
        }
        if (!all.empty())
            return all[index];
        ComputeIntoTable(&index, 1);
        return table[index & mask].uv;
    }

    const Point3* verts;
    DWORD count;
    Point3 centre;
    DWORD mask; // the table's size less one
    HostVector<Entry> table;
    std::array<float, 2> outside;
    uint64_t computed = 0;
    HostVector<std::array<float, 2>> all;
};

// Texture corners of a mesh without map channel 1: spherical coordinates around the centre of the box
// of the vertices that the faces use.
void WriteSphericalCorners(ChunkFile& chunkFile, const Mesh& mesh) {
    if (mesh.numFaces < 1) {
        WriteInt(chunkFile, 0);
        return;
    }
    SphericalVertices vertices(mesh, UsedCentre(mesh));
    WriteInt(chunkFile, mesh.numFaces);
    WriteRecords(chunkFile, mesh.numFaces, UV_BYTES_PER_FACE, [&](int first, int n, unsigned char* out) {
        vertices.Prepare(mesh.faces + first, n);
        for (const Face* face = mesh.faces + first; n-- > 0; ++face) {
            std::array<float, 2> a = vertices.Of(face->v[0]), b = vertices.Of(face->v[1]),
                                 c = vertices.Of(face->v[2]);
            CorrectSeam(a[0], b[0], c[0]);
            // Each value stored once where it goes: a record put together elsewhere and then copied
            // would be read back before all its stores have reached the cache.
            const float zero = 0.0f;
            for (const std::array<float, 2>& corner : {a, b, c}) {
                memcpy(out, corner.data(), 8);
                memcpy(out + 8, &zero, 4);
                out += 12;
            }
        }
    });
}

void WriteMesh(ChunkFile& chunkFile, const Mesh& mesh) {
    WriteVertices(chunkFile, mesh);
    WriteFaces(chunkFile, mesh);
    if (mesh.mapSupport(1))
        WriteMappedCorners(chunkFile, mesh);
    else
        WriteSphericalCorners(chunkFile, mesh);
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

int WriteMeshNode(UtilityRecord& record, INode* node, const SlotCell* slots, ChunkFile& chunkFile,
                  ParentChoice parents) {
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
    // A mesh made for the occasion is deleted also when the writer runs out of memory.
    const std::unique_ptr<Mesh> madeForUs(needDelete ? mesh : nullptr);
    if (mesh) {
        WriteMesh(chunkFile, *mesh);
    } else {
        const int noMesh[3] = {0, 0, 0};
        chunkFile.Write(noMesh, sizeof noMesh);
    }
    chunkFile.EndChunk();
    return MeshMissing(evaluated, mesh) ? 0 : 1;
}

Point3 SphericalUV(const Point3& point) {
    std::array<float, 2> uv;
    SphericalUVs(&point, 1, Point3(0.0f, 0.0f, 0.0f), &uv);
    return Point3(uv[0], uv[1], 0.0f);
}
