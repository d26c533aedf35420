/*
 * Exercises the painter end to end. Helpers write exchange files chunk by chunk in the layout the
 * reader expects, and the PainterTest fixture runs PaintExchange in a fresh temporary folder for
 * each test. The return file is parsed back into chunks, and their UV and material payloads are
 * checked field by field. UV faces are judged by signed area, by their place in the unit square,
 * by side proportions against the 3D face and by a separating-axis overlap test; painted PNGs are
 * decoded and sampled bilinearly. Other tests corrupt a known-good file at byte offsets derived
 * from the fixture, and read launch parameters and options through a lookup function instead of
 * the real environment.
 */
#include "painter/core/atlas_texture.h"
#include "painter/core/exchange_scene.h"
#include "painter/core/launch_parameter.h"
#include "painter/core/paint_job.h"
#include "painter/core/painter_options.h"
#include "painter/core/return_file.h"
#include "painter/core/uv_atlas.h"

#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"

#include "exchange_reader.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The largest single request to operator new since the last reset, for tests of what a reader allocates.
// Every form of operator new and delete that the program uses is replaced, so that they stay a pair.
std::atomic<size_t> largestRequest{0};

// The compare-exchange loop raises largestRequest without losing a larger value stored by another
// thread: on failure, compare_exchange_weak reloads seen, so the loop ends once the stored value
// is at least size. A zero-byte request is passed to malloc as one byte, because operator new must
// return a non-null pointer even for size zero.
void* Allocate(size_t size) noexcept {
    size_t seen = largestRequest.load();
    while (size > seen && !largestRequest.compare_exchange_weak(seen, size)) {
    }
    return std::malloc(size ? size : 1);
}
// A failed malloc becomes std::bad_alloc here, as the throwing form of new requires, while the
// nothrow form below returns the null pointer instead.
void* operator new(size_t size) {
    if (void* p = Allocate(size))
        return p;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
// Called through a pointer, so that the compiler does not take free() after operator new for a mismatch.
void (*volatile release)(void*) = std::free;
// Each delete form hands its pointer to the same release function, so memory from either form of
// new goes back to malloc's heap; the sized form ignores the size.
void operator delete(void* p) noexcept {
    release(p);
}
void operator delete(void* p, size_t) noexcept {
    release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    release(p);
}

namespace {

// ---------------------------------------------------------------------------------------------------
// Exchange files written chunk by chunk, as the export lays them down.
// ---------------------------------------------------------------------------------------------------

struct TestMesh {
    // Written into the chunk header and compared with the keys of returned chunks, so every 64
    // bits of it must come back.
    uint64_t key;
    std::string name;
    std::vector<float> vertices;
    std::vector<uint32_t> faces; // a, b, c per face
    std::vector<float> uvw = {}; // u, v, w of the corners of every face; empty: every corner (0.5, 0.5, 0.5)
};

// Writes the raw bytes of the value in host byte order; for an array such as the 12 floats of a
// transform, sizeof covers the whole array, 48 bytes.
template <class T> void Put(ChunkFile& file, const T& value) {
    file.Write(&value, sizeof value);
}

// Counts go into the file as 32-bit signed integers, so callers must keep them within that range.
void PutCount(ChunkFile& file, size_t count) {
    Put(file, static_cast<int32_t>(count));
}

// Writes a mesh chunk's payload in this order: transform, parent, one material slot, the vertex
// count and coordinates, the face count and faces, then the count and corners of the texture
// faces. The material slot takes the 32 bits the caller passes. For Box001 the payload begins with
// a 48-byte transform, 4 bytes of parent and 8 bytes of slot count and slot, then 4 bytes of
// vertex count and 96 bytes of coordinates.
void WriteMesh(ChunkFile& file, const TestMesh& mesh, uint32_t materialSlot) {
    // Three axis rows followed by a zero translation, twelve floats in all.
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    file.BeginChunk(CHUNK_MESH, mesh.key, mesh.name.c_str());
    Put(file, identity);
    Put(file, uint32_t{0}); // parent
    Put(file, uint32_t{1}); // slot count
    Put(file, materialSlot);
    PutCount(file, mesh.vertices.size() / 3);
    for (float coordinate : mesh.vertices)
        Put(file, coordinate);
    const size_t faces = mesh.faces.size() / 3;
    PutCount(file, faces);
    for (size_t i = 0; i < faces; ++i) {
        for (int k = 0; k < 3; ++k)
            Put(file, mesh.faces[3 * i + k]);
        Put(file, uint32_t{0x00010007}); // edges visible, material ID 1
    }
    // There is one texture face per geometric face, so the same count is written again, followed
    // by nine floats (u, v, w for three corners) per face. A non-empty uvw must hold exactly 9
    // floats per face.
    PutCount(file, faces);
    for (size_t i = 0; i < 9 * faces; ++i)
        Put(file, mesh.uvw.empty() ? 0.5f : mesh.uvw[i]);
    file.EndChunk();
}

// A CHUNK_MATERIAL payload up to the shader flag, the fields the painter reads; a reader that wants no
// more skips the rest.
void WriteMaterialHead(ChunkFile& file, std::array<float, 3> diffuse, int32_t metal,
                       const std::string& texture = "") {
    // The diffuse colour is written again as the specular colour. Each texture name is written
    // with its terminating zero, so an empty name takes one byte. The head of a material named
    // "Red" is 46 bytes: 12 + 4 + 4 + 1 for the diffuse part, 12 + 4 + 4 + 1 for the specular part
    // and 4 for the metal flag.
    Put(file, diffuse);
    Put(file, 1.0f);                             // diffuse amount
    // The map state is 2 when a texture is named and 0 otherwise.
    Put(file, int32_t{texture.empty() ? 0 : 2}); // diffuse map state
    file.Write(texture.c_str(), texture.size() + 1);
    Put(file, diffuse);    // specular colour
    Put(file, 1.0f);       // specular amount
    Put(file, int32_t{0}); // specular map state
    file.Write("", 1);     // specular texture
    Put(file, metal);
}

// The list chunk has key 0 and no name, followed by a 32-bit count and a nested material chunk for
// each entry. Each entry gets the same colour and no texture. EndChunk is called once per material
// and once more to close the list. With "Red" and "Blue" the list comes to 24 + 1 + 4 + 74 + 75 =
// 178 bytes.
void WriteMaterialList(ChunkFile& file, const std::vector<std::pair<uint64_t, std::string>>& materials) {
    file.BeginChunk(CHUNK_MATERIAL_LIST, 0, nullptr);
    Put(file, static_cast<uint32_t>(materials.size()));
    for (const auto& [key, name] : materials) {
        file.BeginChunk(CHUNK_MATERIAL, key, name.c_str());
        WriteMaterialHead(file, {0.8f, 0.25f, 0.1f}, 0);
        file.EndChunk();
    }
    file.EndChunk();
}

struct TestMaterial {
    uint64_t key;
    std::array<float, 3> diffuse;
    std::string texture; // the diffuse bitmap's file name, or empty
};

// Like WriteMaterialList, but each material has its own diffuse colour and texture, and every one
// is named "Material".
void WriteMaterials(ChunkFile& file, const std::vector<TestMaterial>& materials) {
    file.BeginChunk(CHUNK_MATERIAL_LIST, 0, nullptr);
    Put(file, static_cast<uint32_t>(materials.size()));
    for (const TestMaterial& material : materials) {
        file.BeginChunk(CHUNK_MATERIAL, material.key, "Material");
        WriteMaterialHead(file, material.diffuse, 0, material.texture);
        file.EndChunk();
    }
    file.EndChunk();
}

// A chunk whose payload is filler bytes of 0x11, for chunks the painter is expected to step over
// without reading.
void WriteNode(ChunkFile& file, uint32_t id, uint64_t key, const char* name, int payloadBytes) {
    file.BeginChunk(id, key, name);
    file.Write(std::vector<unsigned char>(payloadBytes, 0x11).data(), payloadBytes);
    file.EndChunk();
}

// The eight corners of a box 2 wide and deep and 2 high, resting on z = 0, with two triangles per
// side: 12 faces in all.
TestMesh Box(uint64_t key, const std::string& name) {
    return {key,
            name,
            {-1, -1, 0, 1, -1, 0, -1, 1, 0, 1, 1, 0, -1, -1, 2, 1, -1, 2, -1, 1, 2, 1, 1, 2},
            {0, 2, 3, 3, 1, 0, 4, 5, 7, 7, 6, 4, 0, 1, 5, 5, 4, 0,
             1, 3, 7, 7, 5, 1, 3, 2, 6, 6, 7, 3, 2, 0, 4, 4, 6, 2}};
}

// Four faces: a sliver, one that has collapsed to a line, one that names a vertex the mesh does not
// have, and an ordinary one.
TestMesh Awkward(uint64_t key) {
    // Five vertices: (5, 0.01, 0) lies almost on the line through the first two, making face 0 a
    // sliver, and face 1 has all its corners on the x axis. Face 2 names vertex 9 of a mesh with
    // vertices 0 to 4.
    return {key,
            "Awkward",
            {0, 0, 0, 10, 0, 0, 5, 0.01f, 0, 20, 0, 0, 3, 4, 5},
            {0, 1, 2, 0, 1, 3, 0, 1, 9, 0, 4, 1}};
}

// Many faces of many shapes, from a fixed pseudo-random sequence.
TestMesh Scatter(uint64_t key, int faces) {
    // Every face gets three vertices of its own, so no vertex is shared. The fixed seed makes the
    // same mesh on every run. The top 24 bits of the linear congruential state, divided by 2^24,
    // lie in [0, 1), and * 8 - 4 maps them into [-4, 4).
    TestMesh mesh{key, "Scatter", {}, {}};
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return static_cast<float>(state >> 8) / 16777216.0f * 8 - 4;
    };
    for (int i = 0; i < 3 * faces; ++i) {
        mesh.vertices.insert(mesh.vertices.end(), {next(), next(), next()});
        mesh.faces.push_back(static_cast<uint32_t>(i));
    }
    return mesh;
}

// The keys use their upper 32 bits, so a return file that cut keys to 32 bits would not match
// them. The two material keys differ in their low 32 bits, which are all that WriteMesh's slot
// receives.
const uint64_t boxKey = 0x00007FF6A1B2C3D0ull;
const uint64_t awkwardKey = 0x00007FF6A1B2C4E0ull;
const uint64_t scatterKey = 0x000001D2E3F40010ull;
const uint64_t emptyKey = 0x000001D2E3F40120ull;
const uint64_t redKey = 0x000001D2AAAA0008ull;
const uint64_t blueKey = 0x000001D2BBBB0008ull;

// ---------------------------------------------------------------------------------------------------
// The return file, read back chunk by chunk.
// ---------------------------------------------------------------------------------------------------

// The top-level chunks of a return file, parsed from its bytes, without the end chunk; the test fails
// when the file is not well formed.
std::vector<ExchangeChunk> ReturnChunks(const std::string& path) {
    // Fails the test on any parse error, and drops the last chunk only when there is one, so an
    // empty result stays empty.
    ExchangeFile file = ReadExchangeFile(path);
    EXPECT_EQ(file.error, "");
    if (!file.chunks.empty())
        file.chunks.pop_back();
    return file.chunks;
}

// The u and v of a face's three corners, in the order the return file lists them.
struct Triangle {
    double u[3], v[3];
};

// A UV payload is a 32-bit face count followed by u, v, w for each corner, 36 bytes per face. A
// negative count yields no triangles. Every returned w must be zero, and Remaining must reach zero
// so that no bytes are left over after the faces.
std::vector<Triangle> Triangles(const ExchangeChunk& chunk) {
    PayloadReader fields(chunk.payload);
    const int32_t faces = fields.I32();
    std::vector<Triangle> triangles(std::max(faces, 0));
    for (Triangle& t : triangles)
        for (int k = 0; k < 3; ++k) {
            t.u[k] = fields.F32();
            t.v[k] = fields.F32();
            EXPECT_EQ(fields.F32(), 0.0f) << "w";
        }
    EXPECT_EQ(fields.Remaining(), 0u);
    return triangles;
}

// Twice the signed area; positive for counter-clockwise corners.
double Area2(const Triangle& t) {
    // This is the cross product of the edges from corner 0. For u = {0, 1, 0} and v = {0, 0, 1},
    // (1 - 0) * (1 - 0) - (0 - 0) * (0 - 1) = 1.
    return (t.u[1] - t.u[0]) * (t.v[2] - t.v[0]) - (t.v[1] - t.v[0]) * (t.u[2] - t.u[0]);
}

// True when the two triangles share an area, not just points of their edges: no edge of either is a
// separating axis.
bool Overlap(const Triangle& a, const Triangle& b) {
    // For each edge, (nu, nv) is perpendicular to it, and both triangles are projected onto that
    // direction. The comparison is <=, so intervals that only touch count as separated, and
    // triangles sharing an edge or corner do not overlap. In 2D, the edge normals of two triangles
    // are the only axes that need testing.
    for (const Triangle* t : {&a, &b})
        for (int k = 0; k < 3; ++k) {
            const double nu = t->v[(k + 1) % 3] - t->v[k], nv = t->u[k] - t->u[(k + 1) % 3];
            double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (int i = 0; i < 3; ++i) {
                minA = std::min(minA, a.u[i] * nu + a.v[i] * nv);
                maxA = std::max(maxA, a.u[i] * nu + a.v[i] * nv);
                minB = std::min(minB, b.u[i] * nu + b.v[i] * nv);
                maxB = std::max(maxB, b.u[i] * nu + b.v[i] * nv);
            }
            if (maxA <= minB || maxB <= minA)
                return false;
        }
    return true;
}

// Takes the lengths of the three edges in 3D and sorts them, shortest first, so the order in which
// the corners are listed does not matter.
std::vector<double> SortedSides(double a[3][3]) {
    std::vector<double> sides;
    for (int k = 0; k < 3; ++k) {
        const double* p = a[k];
        const double* q = a[(k + 1) % 3];
        sides.push_back(std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                                  (p[2] - q[2]) * (p[2] - q[2])));
    }
    std::sort(sides.begin(), sides.end());
    return sides;
}

// The three sides of a face relative to its longest, 3D and UV alike.
std::vector<double> Proportions(const TestMesh& mesh, size_t face) {
    double p[3][3];
    for (int k = 0; k < 3; ++k)
        for (int axis = 0; axis < 3; ++axis)
            p[k][axis] = mesh.vertices[3 * mesh.faces[3 * face + k] + axis];
    std::vector<double> sides = SortedSides(p);
    for (double& side : sides)
        side /= sides[2];
    return sides;
}

// The UV corners are placed at z = 0 so the same 3D side measure applies.
std::vector<double> Proportions(const Triangle& t) {
    double p[3][3] = {{t.u[0], t.v[0], 0}, {t.u[1], t.v[1], 0}, {t.u[2], t.v[2], 0}};
    std::vector<double> sides = SortedSides(p);
    for (double& side : sides)
        side /= sides[2];
    return sides;
}

// PNG stores its integers most significant byte first. Width and height follow the 8-byte
// signature, the IHDR length and its type, at offsets 16 and 20.
uint32_t BigEndian(const Bytes& bytes, size_t offset) {
    return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 |
           uint32_t{bytes[offset + 2]} << 8 | bytes[offset + 3];
}

// Each test gets a folder named after the test plus a steady-clock stamp, so tests and repeated
// runs never find each other's files. The return file sits beside the exchange file with ".return"
// appended.
class PainterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = std::filesystem::temp_directory_path() /
              (std::string("painter_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(stamp));
        std::filesystem::create_directories(dir);
        exchangePath = (dir / "qmexchange.bin").string();
        returnPath = (dir / "qmexchange.bin.return").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The exchange file of a scene with a holder, three meshes with faces and one without, two materials,
    // a view and an instance.
    void WriteScene() {
        // The meshes with faces are kept in meshes so returned chunks can be matched by key. The
        // chunk order fixes the byte offsets that RefusesExchangeFilesItCannotReadWhole relies on.
        // Awkward uses the blue material, and all the other meshes use red.
        meshes = {Box(boxKey, "Box001"), Awkward(awkwardKey), Scatter(scatterKey, 200)};
        ChunkFile file;
        ASSERT_TRUE(file.Open(exchangePath.c_str(), ChunkFile::ForWriting));
        WriteNode(file, CHUNK_ENVIRONMENT, 0, nullptr, 12);
        WriteMaterialList(file, {{redKey, "Red"}, {blueKey, "Blue"}});
        WriteNode(file, CHUNK_NULL, 1, "_Box001", 52);
        WriteMesh(file, meshes[0], static_cast<uint32_t>(redKey));
        WriteMesh(file, meshes[1], static_cast<uint32_t>(blueKey));
        // A mesh with neither vertices nor faces, which should get no UV chunk.
        WriteMesh(file, {emptyKey, "NoRenderMesh", {}, {}}, static_cast<uint32_t>(redKey));
        WriteMesh(file, meshes[2], static_cast<uint32_t>(redKey));
        WriteNode(file, CHUNK_VIEW, 0, nullptr, 56);
        WriteNode(file, CHUNK_INSTANCE, 0x00007FF6A1B2D000ull, "Box002", 64);
        ASSERT_TRUE(file.Close());
    }

    // Nonzero on success; fills result and, on failure, error.
    int Paint() { return PaintExchange(exchangePath, returnPath, options, result, error); }

    std::filesystem::path dir;
    std::string exchangePath, returnPath;
    std::vector<TestMesh> meshes;
    PainterOptions options;
    PaintResult result;
    std::string error;
};

// ---------------------------------------------------------------------------------------------------
// The default work
// ---------------------------------------------------------------------------------------------------

TEST_F(PainterTest, ReturnsOneUVChunkPerMeshWithFacesAndOneMaterialChunkPerMaterial) {
    WriteScene();
    ASSERT_TRUE(Paint()) << error;
    const std::vector<ExchangeChunk> chunks = ReturnChunks(returnPath);
    std::map<uint64_t, int32_t> uvFaces;
    std::vector<uint64_t> materialKeys;
    for (const ExchangeChunk& chunk : chunks) {
        if (chunk.id == CHUNK_RETURN_UV) {
            EXPECT_EQ(uvFaces.count(chunk.key), 0u) << "two UV chunks for one node";
            const int32_t faces = PayloadReader(chunk.payload).I32();
            uvFaces[chunk.key] = faces;
            // A 4-byte face count plus 36 bytes of corners per face.
            EXPECT_EQ(chunk.payload.size(), 4 + 36 * static_cast<size_t>(faces));
        } else {
            EXPECT_EQ(chunk.id, static_cast<uint32_t>(CHUNK_RETURN_MATERIAL));
            materialKeys.push_back(chunk.key);
        }
    }
    // Every key is one the exchange file gave, with the full 64 bits; the mesh without faces is left alone.
    EXPECT_EQ(uvFaces, (std::map<uint64_t, int32_t>{{boxKey, 12}, {awkwardKey, 4}, {scatterKey, 200}}));
    EXPECT_EQ(materialKeys, (std::vector<uint64_t>{redKey, blueKey}));
    EXPECT_EQ(result.meshes, 3);
    // 12 box faces, 4 awkward faces and 200 scattered faces give 216; the empty mesh adds none.
    EXPECT_EQ(result.faces, 216);
    EXPECT_EQ(result.materials, 2);
    // Return chunks keep the exchange file's order, so the first mesh written comes back first.
    EXPECT_EQ(chunks.front().name, "Box001");
}

// Checks each returned face for a positive area, corners inside the unit square and the same
// proportions as its 3D face within 2e-3. Faces of the same material, across meshes, must then not
// overlap.
TEST_F(PainterTest, NoTwoReturnedFacesOverlapAndEachKeepsItsShape) {
    WriteScene();
    ASSERT_TRUE(Paint()) << error;
    std::vector<Triangle> all;
    std::vector<uint64_t> texture; // the material of each face in all
    for (const ExchangeChunk& chunk : ReturnChunks(returnPath)) {
        if (chunk.id != CHUNK_RETURN_UV)
            continue;
        const std::vector<Triangle> triangles = Triangles(chunk);
        const TestMesh& mesh = *std::find_if(meshes.begin(), meshes.end(),
                                             [&](const TestMesh& m) { return m.key == chunk.key; });
        for (size_t f = 0; f < triangles.size(); ++f) {
            const Triangle& t = triangles[f];
            EXPECT_GT(Area2(t), 0) << mesh.name << " face " << f << " is not counter-clockwise with an area";
            for (int k = 0; k < 3; ++k) {
                EXPECT_TRUE(t.u[k] >= 0 && t.u[k] <= 1 && t.v[k] >= 0 && t.v[k] <= 1)
                    << mesh.name << " " << f;
            }
            // The Awkward mesh's second and third faces have no shape of their own: a right triangle.
            const bool shapeless = mesh.key == awkwardKey && (f == 1 || f == 2);
            // A right isosceles triangle has legs 1 and 1 and a hypotenuse of sqrt(2); divided by
            // the longest side, that gives {sqrt(0.5), sqrt(0.5), 1}.
            const std::vector<double> expected =
                shapeless ? std::vector<double>{std::sqrt(0.5), std::sqrt(0.5), 1} : Proportions(mesh, f);
            const std::vector<double> got = Proportions(t);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], expected[k], 2e-3) << mesh.name << " face " << f;
        }
        all.insert(all.end(), triangles.begin(), triangles.end());
        // Mirrors WriteScene's slots: Awkward uses blue and every other mesh uses red.
        texture.insert(texture.end(), triangles.size(), mesh.key == awkwardKey ? blueKey : redKey);
    }
    ASSERT_EQ(all.size(), 216u);
    // Each material has a texture of its own: faces of one material must not overlap.
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if (texture[i] == texture[j]) {
                ASSERT_FALSE(Overlap(all[i], all[j])) << "faces " << i << " and " << j << " overlap";
            }
}

TEST(TriangleOverlap, SeparatesOnlyWhatDoesNotShareAnArea) {
    // The corners are (0, 0), (1, 0) and (0, 1), with the long edge on u + v = 1.
    const Triangle base{{0, 1, 0}, {0, 0, 1}};
    const struct {
        const char* what;
        Triangle other;
        bool overlap;
    } cases[] = {
        {"the same triangle", base, true},
        {"shifted by a little", {{0.2, 1.2, 0.2}, {0.1, 0.1, 1.1}}, true},
        {"inside it", {{0.1, 0.3, 0.1}, {0.1, 0.1, 0.3}}, true},
        {"crossing it without a corner inside", {{-0.1, 0.9, 0.4}, {0.3, 0.3, -0.4}}, true},
        {"apart", {{2, 3, 2}, {2, 2, 3}}, false},
        {"sharing the long edge", {{1, 1, 0}, {0, 1, 1}}, false},
        {"apart across the long edge only", {{0.6, 1, 0.6}, {0.6, 0.6, 1}}, false},
    };
    // For "apart across the long edge only", projecting onto the long edge's normal gives u + v:
    // the base reaches at most 1, and the other triangle starts at 1.2, so only that axis
    // separates them. For "sharing the long edge", both meet at exactly 1, which the <= also
    // counts as apart.
    for (const auto& c : cases)
        EXPECT_EQ(Overlap(base, c.other), c.overlap) << c.what;
}

// Texture names carry a run number and a material number, qmpaint_<run>_m<material>_diffuse.png,
// in the exchange file's folder.
TEST_F(PainterTest, PaintsAPngPerMaterialNextToTheExchangeFileAndKeepsEarlierOnes) {
    WriteScene();
    ASSERT_TRUE(Paint()) << error;
    const std::string first = (dir / "qmpaint_1_m1_diffuse.png").string();
    EXPECT_EQ(result.textures,
              (std::vector<std::string>{first, (dir / "qmpaint_1_m2_diffuse.png").string()}));
    const Bytes png = ReadFileBytes(first);
    // 33 bytes cover the 8-byte signature and the whole IHDR chunk: 4 bytes of length, 4 of type,
    // 13 of data and 4 of CRC.
    ASSERT_GE(png.size(), 33u);
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), (Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    // The texture is square: width and height both equal the size reported for it.
    EXPECT_EQ(BigEndian(png, 16), static_cast<uint32_t>(result.textureSizes.at(0)));
    EXPECT_EQ(BigEndian(png, 20), static_cast<uint32_t>(result.textureSizes.at(0)));

    PaintResult second;
    // A second run on the same folder takes run number 2 rather than overwriting, and the first
    // texture's bytes stay as they were.
    ASSERT_TRUE(PaintExchange(exchangePath, returnPath, options, second, error)) << error;
    EXPECT_EQ(second.textures.at(0), (dir / "qmpaint_2_m1_diffuse.png").string());
    EXPECT_EQ(ReadFileBytes(first), png);
}

// Every field of the material is black or zero except the diffuse switch and the diffuse file,
// which points at the painted texture.
TEST_F(PainterTest, MaterialChunkCarriesTheTextureOnTheDiffuseMapInTheExactLayout) {
    WriteScene();
    ASSERT_TRUE(Paint()) << error;
    const std::vector<ExchangeChunk> chunks = ReturnChunks(returnPath);
    const auto material = std::find_if(chunks.begin(), chunks.end(),
                                       [](const ExchangeChunk& c) { return c.id == CHUNK_RETURN_MATERIAL; });
    ASSERT_NE(material, chunks.end());
    EXPECT_EQ(material->name, "Red");
    // The fixed fields come to 116 bytes. Each of the eight file names adds one byte beyond its
    // text, so only the diffuse file's text adds more.
    EXPECT_EQ(material->payload.size(), 116 + 8 + result.textures.at(0).size());
    PayloadReader f(material->payload);
    const float black[3] = {0, 0, 0};
    auto colour = [&](const char* what) {
        float rgb[3] = {f.F32(), f.F32(), f.F32()};
        // memcmp compares the bits exactly, so a negative zero would not pass as black.
        EXPECT_EQ(memcmp(rgb, black, sizeof rgb), 0) << what;
    };
    EXPECT_EQ(f.U32(), 0x4u | 0x8u) << "change mask: diffuse file and diffuse switch";
    colour("diffuse colour");
    EXPECT_EQ(f.F32(), 0.0f) << "diffuse amount";
    EXPECT_EQ(f.I32(), 1) << "diffuse switch";
    EXPECT_EQ(f.String(), result.textures.at(0)) << "diffuse file";
    colour("specular colour");
    EXPECT_EQ(f.F32(), 0.0f) << "specular amount";
    EXPECT_EQ(f.I32(), 0) << "specular switch";
    EXPECT_EQ(f.String(), "") << "specular file";
    EXPECT_EQ(f.I32(), 0) << "metal shading";
    EXPECT_EQ(f.F32(), 0.0f) << "specular level";
    EXPECT_EQ(f.F32(), 0.0f) << "glossiness";
    for (const char* block : {"bump", "reflection", "displacement", "filter colour"}) {
        EXPECT_EQ(f.I32(), 0) << block << " switch";
        EXPECT_EQ(f.F32(), 0.0f) << block << " amount";
        EXPECT_EQ(f.String(), "") << block << " file";
    }
    EXPECT_EQ(f.I32(), 0) << "opacity switch";
    EXPECT_EQ(f.String(), "") << "opacity file";
    colour("self-illumination colour");
    EXPECT_EQ(f.F32(), 0.0f) << "self-illumination amount";
    EXPECT_EQ(f.F32(), 0.0f) << "self-illumination map amount";
    EXPECT_EQ(f.I32(), 0) << "self-illumination switch";
    EXPECT_EQ(f.String(), "") << "self-illumination file";
    EXPECT_EQ(f.Remaining(), 0u);
}

// Writes a single material directly with WriteReturnMaterial and reads it back, so only the
// writer's field order is tested, not the painter.
TEST_F(PainterTest, EveryMaterialFieldLandsInItsPlace) {
    // Distinct values in every field show a swapped pair that neutral values would hide.
    ReturnMaterial m;
    m.changeMask = 0xA5A5A5A5;
    m.diffuseColour[0] = 1, m.diffuseColour[1] = 2, m.diffuseColour[2] = 3;
    m.diffuseAmount = 4, m.diffuseSwitch = 5, m.diffuseFile = "d.png";
    m.specularColour[0] = 6, m.specularColour[1] = 7, m.specularColour[2] = 8;
    m.specularAmount = 9, m.specularSwitch = 10, m.specularFile = "s.png";
    m.metalShading = 11, m.specularLevel = 12, m.glossiness = 13;
    m.bumpSwitch = 14, m.bumpAmount = 15, m.bumpFile = "b.png";
    m.reflectionSwitch = 16, m.reflectionAmount = 17, m.reflectionFile = "r.png";
    m.displacementSwitch = 18, m.displacementAmount = 19, m.displacementFile = "x.png";
    m.filterSwitch = 20, m.filterAmount = 21, m.filterFile = "f.png";
    m.opacitySwitch = 22, m.opacityFile = "o.png";
    m.selfIllumColour[0] = 23, m.selfIllumColour[1] = 24, m.selfIllumColour[2] = 25;
    m.selfIllumAmount = 26, m.selfIllumMapAmount = 27, m.selfIllumSwitch = 28, m.selfIllumFile = "i.png";
    {
        ChunkFile file;
        ASSERT_TRUE(file.Open(returnPath.c_str(), ChunkFile::ForWriting));
        ASSERT_TRUE(WriteReturnMaterial(file, redKey, "Red", m));
        ASSERT_TRUE(file.Close());
    }
    const std::vector<ExchangeChunk> chunks = ReturnChunks(returnPath);
    ASSERT_EQ(chunks.size(), 1u);
    PayloadReader f(chunks[0].payload);
    EXPECT_EQ(f.U32(), 0xA5A5A5A5u);
    for (float expected : {1.f, 2.f, 3.f, 4.f})
        EXPECT_EQ(f.F32(), expected);
    EXPECT_EQ(f.I32(), 5);
    EXPECT_EQ(f.String(), "d.png");
    for (float expected : {6.f, 7.f, 8.f, 9.f})
        EXPECT_EQ(f.F32(), expected);
    EXPECT_EQ(f.I32(), 10);
    EXPECT_EQ(f.String(), "s.png");
    EXPECT_EQ(f.I32(), 11);
    EXPECT_EQ(f.F32(), 12.f);
    EXPECT_EQ(f.F32(), 13.f);
    const struct {
        int32_t switchValue;
        float amount;
        const char* file;
    } blocks[] = {{14, 15, "b.png"}, {16, 17, "r.png"}, {18, 19, "x.png"}, {20, 21, "f.png"}};
    for (const auto& block : blocks) {
        EXPECT_EQ(f.I32(), block.switchValue);
        EXPECT_EQ(f.F32(), block.amount);
        EXPECT_EQ(f.String(), block.file);
    }
    EXPECT_EQ(f.I32(), 22);
    EXPECT_EQ(f.String(), "o.png");
    for (float expected : {23.f, 24.f, 25.f, 26.f, 27.f})
        EXPECT_EQ(f.F32(), expected);
    EXPECT_EQ(f.I32(), 28);
    EXPECT_EQ(f.String(), "i.png");
    EXPECT_EQ(f.Remaining(), 0u);
}

// A file name of 255 characters is refused and leaves nothing in the file. A chunk name of 300
// characters is cut to 254 instead.
TEST_F(PainterTest, NamesThatAReaderCannotTakeInOnePieceAreKeptOutOfTheReturnFile) {
    ReturnMaterial m;
    m.bumpFile = std::string(255, 'b');
    const std::string longName(300, 'n');
    {
        ChunkFile file;
        ASSERT_TRUE(file.Open(returnPath.c_str(), ChunkFile::ForWriting));
        EXPECT_FALSE(WriteReturnMaterial(file, redKey, "Red", m)) << "a file name of 255 characters";
        m.bumpFile = std::string(254, 'b');
        EXPECT_TRUE(WriteReturnMaterial(file, redKey, longName, m));
        // Nine floats are the three corners of one face.
        EXPECT_TRUE(WriteReturnUV(file, boxKey, longName, {0, 0, 0, 1, 0, 0, 0, 1, 0}));
        ASSERT_TRUE(file.Close());
    }
    const std::vector<ExchangeChunk> chunks = ReturnChunks(returnPath);
    ASSERT_EQ(chunks.size(), 2u) << "the refused material left nothing behind";
    for (const ExchangeChunk& chunk : chunks)
        EXPECT_EQ(chunk.name, std::string(254, 'n'));
    // The 116 fixed bytes, plus 8 for the name terminators, plus the 254 characters of the bump
    // file name.
    EXPECT_EQ(chunks[0].payload.size(), 116 + 8 + 254u);
    EXPECT_EQ(Triangles(chunks[1]).size(), 1u);
}

// A mesh name of 300 bytes, put back into the chunk by hand, must be read whole. The fields after
// it must still be read at the right offsets.
TEST_F(PainterTest, ReadsLongNodeNamesWhole) {
    TestMesh mesh = Box(boxKey, std::string(300, 'L'));
    {
        ChunkFile file;
        ASSERT_TRUE(file.Open(exchangePath.c_str(), ChunkFile::ForWriting));
        WriteMesh(file, mesh, 0);
        ASSERT_TRUE(file.Close());
    }
    // Writers cut names at 254 bytes; an older writer's whole name is put back into the mesh chunk.
    Bytes bytes = ReadFileBytes(exchangePath);
    // The chunk header is 24 bytes, so the writer's terminator after 254 name bytes sits at 24 +
    // 254.
    ASSERT_EQ(bytes[24 + 254], 0) << "the name was not cut where expected";
    // Inserting 46 more 'L's at the start of the all-'L' name lengthens it to 300. The size field
    // at byte 16 grows by the same amount, so the chunk still covers its payload.
    bytes.insert(bytes.begin() + 24, 300 - 254, 'L');
    uint32_t size;
    std::memcpy(&size, &bytes[16], 4);
    size += 300 - 254;
    std::memcpy(&bytes[16], &size, 4);
    std::ofstream(exchangePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    ExchangeScene scene;
    ASSERT_TRUE(ReadExchangeScene(exchangePath.c_str(), scene, error)) << error;
    ASSERT_EQ(scene.meshes.size(), 1u);
    EXPECT_EQ(scene.meshes[0].name, mesh.name);
    EXPECT_EQ(scene.meshes[0].VertexCount(), 8);
    ASSERT_EQ(scene.meshes[0].faces.size(), 12u);
    // The last box face is {4, 6, 2}, so c == 2 shows the face table was read at the correct
    // offset after the longer name.
    EXPECT_EQ(scene.meshes[0].faces[11].c, 2u);
}

// Material slot 0 names no material, so the mesh still gets coordinates but no texture is written.
TEST_F(PainterTest, WithoutMaterialsOnlyCoordinatesComeBackAndNoTextureIsPainted) {
    {
        ChunkFile file;
        ASSERT_TRUE(file.Open(exchangePath.c_str(), ChunkFile::ForWriting));
        WriteMaterialList(file, {});
        WriteMesh(file, Box(boxKey, "Box001"), 0);
        ASSERT_TRUE(file.Close());
    }
    ASSERT_TRUE(Paint()) << error;
    EXPECT_TRUE(result.textures.empty());
    EXPECT_EQ(result.meshes, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "qmpaint_1_m1_diffuse.png"));
}

// ---------------------------------------------------------------------------------------------------
// What the user had: layouts, textures and colours
// ---------------------------------------------------------------------------------------------------

// A flat grid of n x n squares, extent units wide, mapped onto the unit square as seen from above.
TestMesh Grid(uint64_t key, int n, float extent) {
    TestMesh mesh{key, "Grid", {}, {}};
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            mesh.vertices.insert(mesh.vertices.end(), {extent * x / n, extent * y / n, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = static_cast<uint32_t>(y * (n + 1) + x), b = a + 1, c = a + n + 1, d = c + 1;
            mesh.faces.insert(mesh.faces.end(), {a, b, d, a, d, c});
        }
    for (uint32_t index : mesh.faces)
        mesh.uvw.insert(mesh.uvw.end(),
                        {mesh.vertices[3 * index] / extent, mesh.vertices[3 * index + 1] / extent, 0.25f});
    return mesh;
}

struct Image {
    int width = 0, height = 0;
    // Three bytes per texel, as stbi_load returns them when asked for three channels.
    std::vector<unsigned char> rgb; // rows from the top

    const unsigned char* At(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
    // Bilinear, repeating, v = 0 at the bottom, as a renderer reads a texture.
    std::array<double, 3> Sample(double u, double v) const {
        // The 0.5 moves sampling onto texel centres, and v is flipped because row 0 is the top.
        // For width 128 and u = 0.5, fx = 63.5, so texels 63 and 64 are blended half and half.
        const double fx = (u - std::floor(u)) * width - 0.5, fy = (1 - (v - std::floor(v))) * height - 0.5;
        const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
        const double tx = fx - x0, ty = fy - y0;
        // Wraps negative indices too: wrap(-1, 128) is ((-1 % 128) + 128) % 128 = 127.
        auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
        std::array<double, 3> out{};
        for (int c = 0; c < 3; ++c) {
            auto at = [&](int x, int y) { return At(wrap(x, width), wrap(y, height))[c] / 255.0; };
            const double top = at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx;
            const double bottom = at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx;
            out[c] = top * (1 - ty) + bottom * ty;
        }
        return out;
    }
};

Image ReadPng(const std::string& path) {
    Image image;
    int channels = 0;
    // Asks for three channels whatever the file holds. On failure the image stays 0 by 0 and the
    // EXPECT reports the path.
    unsigned char* data = stbi_load(path.c_str(), &image.width, &image.height, &channels, 3);
    EXPECT_NE(data, nullptr) << path;
    if (data)
        image.rgb.assign(data, data + 3 * static_cast<size_t>(image.width) * image.height);
    stbi_image_free(data);
    return image;
}

// A smooth picture the user painted: red across, green up, blue in waves.
std::string WriteUserTexture(const std::filesystem::path& dir) {
    // A 128 x 128 picture. Red climbs 2 levels per column from 0 to 254, green falls 2 levels per
    // row from 255, and blue stays within 128 ± 100.
    const int side = 128;
    std::vector<unsigned char> rgb;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            rgb.insert(rgb.end(),
                       {static_cast<unsigned char>(2 * x), static_cast<unsigned char>(255 - 2 * y),
                        static_cast<unsigned char>(128 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0))});
    const std::string path = (dir / "user texture.png").string();
    EXPECT_TRUE(stbi_write_png(path.c_str(), side, side, 3, rgb.data(), side * 3));
    return path;
}

std::vector<float> ReturnedUvw(const std::string& returnPath, uint64_t key) {
    for (const ExchangeChunk& chunk : ReturnChunks(returnPath))
        if (chunk.id == CHUNK_RETURN_UV && chunk.key == key) {
            // Skips the 4-byte face count and copies the remaining floats as raw bytes: u, v and w
            // of every corner.
            std::vector<float> uvw((chunk.payload.size() - 4) / 4);
            std::memcpy(uvw.data(), chunk.payload.data() + 4, 4 * uvw.size());
            return uvw;
        }
    ADD_FAILURE() << "no coordinates for the mesh";
    return {};
}

// The u, v of every returned face of the mesh.
std::vector<Triangle> ReturnedTriangles(const std::string& returnPath, uint64_t key) {
    const std::vector<float> uvw = ReturnedUvw(returnPath, key);
    // Nine floats per face; w is dropped.
    std::vector<Triangle> triangles(uvw.size() / 9);
    for (size_t f = 0; f < triangles.size(); ++f)
        for (int k = 0; k < 3; ++k)
            triangles[f].u[k] = uvw[9 * f + 3 * k], triangles[f].v[k] = uvw[9 * f + 3 * k + 1];
    return triangles;
}

class UserLayoutTest : public PainterTest {
  protected:
    // Every mesh is given the first material's key as its slot, or 0 when there are no materials.
    void WriteMeshes(const std::vector<TestMesh>& list, const std::vector<TestMaterial>& materials) {
        meshes = list;
        ChunkFile file;
        ASSERT_TRUE(file.Open(exchangePath.c_str(), ChunkFile::ForWriting));
        WriteMaterials(file, materials);
        for (const TestMesh& mesh : list)
            WriteMesh(file, mesh, static_cast<uint32_t>(materials.empty() ? 0 : materials[0].key));
        ASSERT_TRUE(file.Close());
    }
};

// A layout counts as kept when the returned floats equal those written, w included. For every
// other case, the new layout must have positive areas and no overlapping faces.
TEST_F(UserLayoutTest, AUsableLayoutComesBackUnchangedAndOnlyUnusableOnesAreLaidOutAnew) {
    const struct {
        const char* what;
        void (*change)(TestMesh&);
        bool unwrapAll;
        bool kept;
    } cases[] = {
        {"the grid on the unit square", [](TestMesh&) {}, false, true},
        {"its faces shifted by whole numbers, each its own way",
         [](TestMesh& m) {
             // Shifts u by f % 3 - 1, that is -1, 0 or 1, and v by 0 or 2, whole numbers that
             // leave each face on the same texels.
             for (size_t f = 0; f < m.faces.size() / 3; ++f)
                 for (int k = 0; k < 3; ++k) {
                     m.uvw[9 * f + 3 * k] += static_cast<float>(f % 3) - 1;
                     m.uvw[9 * f + 3 * k + 1] += static_cast<float>(f % 2) * 2;
                 }
         },
         false, true},
        {"the same, laid out anew as asked", [](TestMesh&) {}, true, false},
        {"two faces on the same texels", [](TestMesh& m) { std::copy_n(&m.uvw[0], 9, &m.uvw[18]); }, false,
         false},
        {"a face collapsed to a line in the texture",
         [](TestMesh& m) { std::copy_n(&m.uvw[0], 3, &m.uvw[3]); }, false, false},
        {"a face across the square's edge",
         [](TestMesh& m) {
             // Face 0's u lies in [0, 0.25]. After adding 0.95 it spans [0.95, 1.2], crossing u =
             // 1.
             for (int k = 0; k < 3; ++k)
                 m.uvw[3 * k] += 0.95f;
         },
         false, false},
        {"a face outside the square by less than a whole number",
         [](TestMesh& m) {
             // Scales every coordinate, including w, by 1.5, so faces reach up to 1.5: outside the
             // square by less than a whole number.
             for (float& value : m.uvw)
                 value *= 1.5f;
         },
         false, false},
    };
    for (const auto& c : cases) {
        TestMesh mesh = Grid(boxKey, 4, 10);
        c.change(mesh);
        WriteMeshes({mesh}, {{redKey, {0.5f, 0.5f, 0.5f}, ""}});
        options.unwrap = c.unwrapAll ? UnwrapChoice::AllMeshes : UnwrapChoice::UnusableLayouts;
        // result is reset for each case so that no earlier run's values carry over.
        result = PaintResult();
        ASSERT_TRUE(Paint()) << c.what << ": " << error;
        const std::vector<float> uvw = ReturnedUvw(returnPath, boxKey);
        EXPECT_EQ(uvw == mesh.uvw, c.kept) << c.what;
        if (c.kept)
            continue;
        const std::vector<Triangle> triangles = ReturnedTriangles(returnPath, boxKey);
        for (size_t i = 0; i < triangles.size(); ++i) {
            EXPECT_GT(Area2(triangles[i]), 0) << c.what;
            for (size_t j = i + 1; j < triangles.size(); ++j)
                EXPECT_FALSE(Overlap(triangles[i], triangles[j])) << c.what << ": faces " << i << ", " << j;
        }
    }
}

// Two identical grids with the same material fill the same part of the square. The returned
// layouts must not overlap across the two meshes.
TEST_F(UserLayoutTest, MeshesOfOneMaterialWhoseLayoutsCoverEachOtherAreLaidOutAnew) {
    TestMesh second = Grid(awkwardKey, 4, 10);
    WriteMeshes({Grid(boxKey, 4, 10), second}, {{redKey, {0.5f, 0.5f, 0.5f}, ""}});
    ASSERT_TRUE(Paint()) << error;
    std::vector<Triangle> all = ReturnedTriangles(returnPath, boxKey);
    const std::vector<Triangle> other = ReturnedTriangles(returnPath, awkwardKey);
    all.insert(all.end(), other.begin(), other.end());
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            ASSERT_FALSE(Overlap(all[i], all[j])) << "faces " << i << ", " << j;
}

// Each returned face, at points inside it, shows the user's texture at the same point of the surface.
TEST_F(UserLayoutTest, TheUserTextureIsCarriedIntoKeptAndNewLayoutsAlike) {
    const std::string userTexture = WriteUserTexture(dir);
    const Image user = ReadPng(userTexture);
    // The painted texture is sampled at the returned coordinates and the user's texture at the
    // original ones. Each face uses its centroid and two points weighted toward corner 0 and
    // corner 2. PaintedMark::None leaves no mark to blur the comparison.
    for (UnwrapChoice unwrap : {UnwrapChoice::UnusableLayouts, UnwrapChoice::AllMeshes}) {
        const TestMesh grid = Grid(boxKey, 6, 10);
        WriteMeshes({grid}, {{redKey, {0.2f, 0.3f, 0.4f}, userTexture}});
        options.unwrap = unwrap;
        options.mark = PaintedMark::None;
        result = PaintResult();
        ASSERT_TRUE(Paint()) << error;
        ASSERT_EQ(result.textures.size(), 1u);
        const Image painted = ReadPng(result.textures[0]);
        const std::vector<Triangle> faces = ReturnedTriangles(returnPath, boxKey);
        ASSERT_EQ(faces.size(), grid.faces.size() / 3);
        double worst = 0;
        for (size_t f = 0; f < faces.size(); ++f)
            for (const std::array<double, 3>& w :
                 {std::array<double, 3>{1 / 3.0, 1 / 3.0, 1 / 3.0}, std::array<double, 3>{0.6, 0.2, 0.2},
                  std::array<double, 3>{0.2, 0.2, 0.6}}) {
                double u = 0, v = 0, oldU = 0, oldV = 0;
                for (int k = 0; k < 3; ++k) {
                    u += w[k] * faces[f].u[k], v += w[k] * faces[f].v[k];
                    oldU += w[k] * grid.uvw[9 * f + 3 * k], oldV += w[k] * grid.uvw[9 * f + 3 * k + 1];
                }
                const std::array<double, 3> got = painted.Sample(u, v), want = user.Sample(oldU, oldV);
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs(got[c] - want[c]));
            }
        // Within the filtering of two resamplings of a picture that changes by 2 levels a texel.
        EXPECT_LT(worst, 0.06) << (unwrap == UnwrapChoice::AllMeshes ? "new layout" : "kept layout");
    }
}

// With no texture named, or one that cannot be read, the painter starts from the diffuse grey 128.
// Checker marks may only lighten it. Stroke marks must lie between the grey and the stroke colour.
TEST_F(UserLayoutTest, AMaterialWithoutATextureItCanReadStartsFromItsColourUndarkened) {
    const std::array<float, 3> grey = {128 / 255.0f, 128 / 255.0f, 128 / 255.0f};
    for (const std::string& texture : {std::string(), (dir / "missing.png").string()})
        for (PaintedMark mark : {PaintedMark::Checker, PaintedMark::Stroke}) {
            WriteMeshes({Box(boxKey, "Box001")}, {{redKey, grey, texture}});
            options.mark = mark;
            result = PaintResult();
            ASSERT_TRUE(Paint()) << error;
            const Image painted = ReadPng(result.textures.at(0));
            size_t plain = 0, marked = 0;
            const Rgb stroke = StrokeColour({grey[0], grey[1], grey[2]});
            const double strokeRgb[3] = {stroke.r * 255, stroke.g * 255, stroke.b * 255};
            for (size_t i = 0; i < painted.rgb.size(); i += 3) {
                const unsigned char* t = &painted.rgb[i];
                plain += t[0] == 128 && t[1] == 128 && t[2] == 128;
                for (int c = 0; c < 3; ++c) {
                    if (mark == PaintedMark::Checker)
                        EXPECT_GE(t[c], 128) << "texel " << i / 3 << " is darker than the material";
                    else // on the way from the colour to the stroke's, no darker than either
                        EXPECT_GE(t[c] + 1, std::min(128.0, strokeRgb[c])) << "texel " << i / 3;
                }
                // A texel counts as stroke when its three channels together lie within 12 levels
                // of the stroke colour.
                marked += std::fabs(t[0] - strokeRgb[0]) + std::fabs(t[1] - strokeRgb[1]) +
                              std::fabs(t[2] - strokeRgb[2]) <
                          12;
            }
            const size_t texels = painted.rgb.size() / 3;
            EXPECT_GT(plain, texels / 3) << "most of the texture is the material's colour";
            if (mark == PaintedMark::Stroke) {
                EXPECT_GT(marked, texels / 200) << "the stroke shows";
            }
        }
}

// A scene of `count` materials, each on a grid of 32 x 32 squares, the k-th `1 + k % 4` units wide.
void WriteManyMaterials(const std::string& path, int count) {
    // Material keys and mesh keys both step by 16 from different bases. Each 32 x 32 grid has 2048
    // faces, and its width cycles through 1, 2, 3 and 4 units.
    ChunkFile file;
    ASSERT_TRUE(file.Open(path.c_str(), ChunkFile::ForWriting));
    std::vector<TestMaterial> materials;
    for (int k = 0; k < count; ++k)
        materials.push_back({0x0000020000000010ull + 16u * k, {0.6f, 0.5f, 0.4f}, ""});
    WriteMaterials(file, materials);
    for (int k = 0; k < count; ++k) {
        TestMesh grid = Grid(0x0000030000000010ull + 16u * k, 32, static_cast<float>(1 + k % 4));
        grid.uvw.clear(); // no layout: every one laid out anew
        WriteMesh(file, grid, static_cast<uint32_t>(materials[k].key));
    }
    ASSERT_TRUE(file.Close());
}

// Sizes are at least 64 and powers of two: x & (x - 1) is zero only then. At 3 bytes per texel
// they sum to result.textureBytes and stay within 64 MiB.
TEST_F(PainterTest, TexturesAreSizedToWhatTheyHoldAndTogetherStayWithinTheBudget) {
    WriteManyMaterials(exchangePath, 200);
    ASSERT_TRUE(Paint()) << error;
    const std::vector<int> free = result.textureSizes;
    ASSERT_EQ(free.size(), 200u);
    size_t bytes = 0;
    for (size_t k = 0; k < free.size(); ++k) {
        EXPECT_GE(free[k], 64);
        EXPECT_EQ(free[k] & (free[k] - 1), 0) << "a power of two";
        bytes += static_cast<size_t>(free[k]) * free[k] * 3;
    }
    EXPECT_EQ(bytes, result.textureBytes);
    EXPECT_LE(bytes, size_t{64} << 20) << "the default budget";
    // free[3] is a grid four units wide against free[0]'s one unit; the checks only bound how much
    // more space it gets.
    EXPECT_GE(free[3], 2 * free[0]) << "a grid four times as wide holds more texels across";
    EXPECT_LT(free[3], 8 * free[0]) << "... not more than powers of two give";

    // Under 16 and then 4 MiB, no texture grows beyond its unconstrained size. Within each run of
    // four widths the sizes stay in order. k % 4 != 3 keeps k + 1 in the same run, and below 200.
    for (int budget : {16, 4}) {
        options.textureBudgetMiB = budget;
        result = PaintResult();
        ASSERT_TRUE(Paint()) << error;
        EXPECT_LE(result.textureBytes, size_t(budget) << 20);
        for (size_t k = 0; k < free.size(); ++k) {
            EXPECT_LE(result.textureSizes[k], free[k]);
            if (k % 4 != 3) {
                EXPECT_LE(result.textureSizes[k], result.textureSizes[k + 1]) << "lowered alike";
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------
// Exchange files the painter refuses: it says why, writes no return file and paints nothing.
// ---------------------------------------------------------------------------------------------------

// Where WriteScene's chunks lie: the environment (37 bytes), the material list (header, empty name, count,
// "Red" 74 and "Blue" 75 bytes), the holder (header, "_Box001", 52), then Box001.
const size_t materialCountAt = 37 + 24 + 1;
// The environment takes 24 + 1 + 12 = 37 bytes and the material list 178, so the holder starts at
// 215. materialCountAt is the list's count, just past the list's 24-byte header and empty name.
const size_t holderAt = 37 + 178;
// The holder is 24 bytes of header, 8 of "_Box001" with its terminator, and 52 of payload.
const size_t boxAt = holderAt + 84;
// Past the box's header, its 7-byte name, the 48-byte transform, the parent, and the slot count
// with its slot.
const size_t boxVertexCountAt = boxAt + 24 + 7 + 48 + 4 + 8;
// Past the 4-byte vertex count and 8 * 3 * 4 = 96 bytes of coordinates.
const size_t boxFaceCountAt = boxVertexCountAt + 4 + 96;

TEST_F(PainterTest, RefusesExchangeFilesItCannotReadWhole) {
    const struct {
        const char* what;
        Bytes (*change)(Bytes);
        const char* message;
    } cases[] = {
        {"no file", [](Bytes) { return Bytes(); }, "cannot open"},
        // The instance, the view and the end chunk take the last 201 bytes; the mesh's texture corners
        // are read too, so a cut among them is a chunk shorter than its fields.
        {"cut inside the last mesh", [](Bytes b) { return Bytes(b.begin(), b.end() - 301); },
         "chunk 2 \"Scatter\" is shorter"},
        {"without the end chunk", [](Bytes b) { return Bytes(b.begin(), b.end() - 25); }, "does not end"},
        {"a face count larger than the chunk",
         [](Bytes b) {
             // Counts are little-endian, as the checks on good show by reading 12 and 8 from the
             // low bytes. Setting the top byte adds 0x10 << 24 faces to the 12.
             b[boxFaceCountAt + 3] = 0x10;
             return b;
         },
         "chunk 2 \"Box001\" is shorter"},
        {"a negative vertex count",
         [](Bytes b) {
             // A top byte of 0x80 makes the 32-bit signed count negative.
             b[boxVertexCountAt + 3] = 0x80;
             return b;
         },
         "chunk 2 \"Box001\" is shorter"},
        {"a material count larger than the list",
         [](Bytes b) {
             // Declares three materials where the list holds two.
             b[materialCountAt] = 3;
             return b;
         },
         "chunk 5"},
    };
    WriteScene();
    const Bytes good = ReadFileBytes(exchangePath);
    // These checks stop the loop from corrupting the wrong bytes if WriteScene's layout changes.
    ASSERT_EQ(good[holderAt], CHUNK_NULL) << "the fixture's layout moved";
    ASSERT_EQ(good[boxAt], CHUNK_MESH) << "the fixture's layout moved";
    ASSERT_EQ(good[boxVertexCountAt], 8);
    ASSERT_EQ(good[boxFaceCountAt], 12);
    for (const auto& c : cases) {
        const Bytes bad = c.change(good);
        // The file is removed first, so the "no file" case really has none and every other case is
        // written fresh.
        std::filesystem::remove(exchangePath);
        if (!bad.empty())
            std::ofstream(exchangePath, std::ios::binary)
                .write(reinterpret_cast<const char*>(bad.data()), bad.size());
        error.clear();
        EXPECT_FALSE(Paint()) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_FALSE(std::filesystem::exists(returnPath)) << c.what;
        EXPECT_FALSE(std::filesystem::exists(dir / "qmpaint_1_m1_diffuse.png")) << c.what;
        // A refused file is neither rewritten nor removed.
        EXPECT_EQ(ReadFileBytes(exchangePath), bad) << c.what;
    }
}

// A chunk may declare up to 2 GiB while the file ends right after its counts: what the reader asks for
// grows with what it has read, never with the count.
TEST_F(PainterTest, CountsThatTheFileDoesNotHoldAllocateNothingLarge) {
    // With the 52 bytes of transform and parent in place, field 0 sets the slot count huge. Field
    // 1 sets the vertex count huge after zero slots, and field 2 sets the face count huge after
    // zero slots and vertices. Only 16 filler bytes follow.
    for (int field : {0, 1, 2}) {
        SCOPED_TRACE(field);
        Bytes bytes(24, 0);
        bytes[0] = CHUNK_MESH;
        // The declared size is nearly 2 GiB, far beyond the bytes that follow, so only the
        // reader's own limits stop a large allocation.
        const uint32_t declared = 0x7FFFFF00u;
        std::memcpy(&bytes[16], &declared, 4);
        bytes.resize(24 + 1 + 52, 0); // empty name, transform and parent
        const int32_t huge = 100000000, zero = 0;
        for (int f = 0; f <= field; ++f) {
            const int32_t count = f == field ? huge : zero;
            bytes.insert(bytes.end(), reinterpret_cast<const unsigned char*>(&count),
                         reinterpret_cast<const unsigned char*>(&count) + 4);
        }
        bytes.resize(bytes.size() + 16, 0x3f);
        std::ofstream(exchangePath, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        ExchangeScene scene;
        // Reset just before the read, so only requests made while reading are measured.
        largestRequest = 0;
        EXPECT_FALSE(ReadExchangeScene(exchangePath.c_str(), scene, error));
        EXPECT_NE(error.find("is shorter than its fields say"), std::string::npos) << error;
        // 100000000 vertices at 12 bytes each would be 1.2 GB; a cap of 16 MiB shows the request
        // did not follow the count.
        EXPECT_LT(largestRequest.load(), size_t(1) << 24) << "bytes asked for at once";
    }
}

TEST_F(PainterTest, RefusesATexturePathThatTheReturnFileCannotCarry) {
    const std::filesystem::path top = dir;
    // The folder's name makes the texture path "<folder>/qmpaint_1_m1_diffuse.png" this long; both stay
    // below the 260 characters of a Windows path.
    for (const size_t length : {size_t{254}, size_t{255}}) {
        // The texture path is top, a separator, the folder, a separator and the 24 characters of
        // "qmpaint_1_m1_diffuse.png". The folder gets the rest, so the whole path is exactly
        // length characters long.
        dir = top / std::string(length - top.string().size() - 2 - 24, 'd');
        std::filesystem::create_directories(dir);
        exchangePath = (dir / "qmexchange.bin").string();
        returnPath = exchangePath + ".r";
        WriteScene();
        result = PaintResult();
        error.clear();
        const bool fits = length == 254;
        // Only the 254-character path succeeds. At 255 the painter writes neither the return file
        // nor the texture.
        EXPECT_EQ(Paint() != 0, fits) << length << ": " << error;
        EXPECT_EQ(std::filesystem::exists(returnPath), fits) << length;
        EXPECT_EQ(std::filesystem::exists(dir / "qmpaint_1_m1_diffuse.png"), fits) << length;
        if (fits)
            EXPECT_EQ(result.textures.at(0).size(), length);
        else
            EXPECT_NE(error.find("longer than 254"), std::string::npos) << error;
    }
    // dir is restored so TearDown removes the whole tree under the test's folder.
    dir = top;
}

// ---------------------------------------------------------------------------------------------------
// The launch parameter and the options
// ---------------------------------------------------------------------------------------------------

TEST(LaunchParameter, AcceptsTheTokenEightHexDigitsAndAPathWithOrWithoutQuotes) {
    // The window handle is exactly 8 hex digits, in either case, and the path follows with no
    // separator. The whole text may be wrapped in double quotes. Spaces inside the path are kept,
    // and a one-character path is accepted.
    const struct {
        const char* text;
        uint32_t window;
        const char* path;
    } cases[] = {
        {"\"PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\paint\\qmexchange.bin\"", 0x1005c,
         "C:\\paint\\qmexchange.bin"},
        {"PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\paint\\qmexchange.bin", 0x1005c,
         "C:\\paint\\qmexchange.bin"},
        {"\"PLUGIN_MESSAGE_1001377:hWnd:FFFFABCDZ:\\my files\\x y\\qmexchange.bin\"", 0xffffabcd,
         "Z:\\my files\\x y\\qmexchange.bin"},
        {"PLUGIN_MESSAGE_1001377:hWnd:00000001a", 1, "a"},
    };
    for (const auto& c : cases) {
        LaunchParameter parameter;
        std::string error;
        ASSERT_TRUE(ParseLaunchParameter(c.text, parameter, error)) << c.text << ": " << error;
        EXPECT_EQ(parameter.window, c.window) << c.text;
        EXPECT_EQ(parameter.exchangePath, c.path) << c.text;
    }
}

// The prefix is case-sensitive and must start at the first character. "1005cC:\x" fails because
// its first 8 characters include ':' and '\'. A window of zero and a missing path are refused with
// messages of their own.
TEST(LaunchParameter, RefusesEverythingElseSayingWhy) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "does not start with"},
        {"\"", "does not close"},
        {"\"PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\x", "does not close"},
        {"PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\x\"", "double quote inside"},
        {"\"PLUGIN_MESSAGE_1001377:hWnd:0001005c\"C:\\x\"", "double quote inside"},
        {"PLUGIN_MESSAGE_1001378:hWnd:0001005cC:\\x", "does not start with"},
        {"plugin_message_1001377:hwnd:0001005cC:\\x", "does not start with"},
        {" PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\x", "does not start with"},
        {"PLUGIN_MESSAGE_1001377:hWnd:", "not 8 hexadecimal digits"},
        {"PLUGIN_MESSAGE_1001377:hWnd:1005c", "not 8 hexadecimal digits"},
        {"PLUGIN_MESSAGE_1001377:hWnd:1005cC:\\x", "not 8 hexadecimal digits"},
        {"PLUGIN_MESSAGE_1001377:hWnd:0x1005cC:\\x", "not 8 hexadecimal digits"},
        {"PLUGIN_MESSAGE_1001377:hWnd: 001005cC:\\x", "not 8 hexadecimal digits"},
        {"PLUGIN_MESSAGE_1001377:hWnd:00000000C:\\x", "00000000"},
        {"\"PLUGIN_MESSAGE_1001377:hWnd:0001005c\"", "names no exchange file"},
    };
    for (const auto& c : cases) {
        LaunchParameter parameter;
        std::string error;
        EXPECT_FALSE(ParseLaunchParameter(c.text, parameter, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << ": " << error;
    }
}

// The program name, quoted or not, is skipped along with the spaces and tabs after it, and
// trailing spaces are trimmed. A quoted program name with no closing quote leaves no parameter
// text.
TEST(LaunchParameter, ParameterTextIsWhatFollowsTheProgramName) {
    const struct {
        const char* commandLine;
        const char* text;
    } cases[] = {
        {"\"C:\\Program Files\\Q\\qmpaint.exe\" \"PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\a b\\c\"",
         "\"PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\a b\\c\""},
        {"qmpaint.exe PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\a b\\c  ",
         "PLUGIN_MESSAGE_1001377:hWnd:0001005cC:\\a b\\c"},
        {"qmpaint.exe\t\t\"x\"", "\"x\""},
        {"\"C:\\Q\\qmpaint.exe\"", ""},
        {"qmpaint.exe", ""},
        {"\"unterminated", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParameterText(c.commandLine), c.text) << c.commandLine;
}

TEST(PainterOptions, ReadsTheEnvironmentValuesAndRefusesWhatItDoesNotKnow) {
    // An unset variable is nullptr and an empty one behaves the same. Modes are lowercase, and
    // chunks mode needs a non-empty QMPAINT_CHUNKS. The delay must be a whole number from 0 to
    // 3600000.
    const struct {
        const char *mode, *delay, *chunks;
        bool good;
        PainterMode expectedMode;
        int expectedDelay;
    } cases[] = {
        {nullptr, nullptr, nullptr, true, PainterMode::Paint, 0},
        {"", "", "", true, PainterMode::Paint, 0},
        {"paint", "0", nullptr, true, PainterMode::Paint, 0},
        {"never", nullptr, nullptr, true, PainterMode::Never, 0},
        {"untouched", "2500", nullptr, true, PainterMode::Untouched, 2500},
        {"chunks", nullptr, "C:\\r.bin", true, PainterMode::Chunks, 0},
        {"fail", "3600000", nullptr, true, PainterMode::Fail, 3600000},
        {"chunks", nullptr, nullptr, false, PainterMode::Paint, 0},
        {"chunks", nullptr, "", false, PainterMode::Paint, 0},
        {"Never", nullptr, nullptr, false, PainterMode::Paint, 0},
        {"sometimes", nullptr, nullptr, false, PainterMode::Paint, 0},
        {nullptr, "-5", nullptr, false, PainterMode::Paint, 0},
        {nullptr, "1.5", nullptr, false, PainterMode::Paint, 0},
        {nullptr, "3600001", nullptr, false, PainterMode::Paint, 0},
        {nullptr, "99999999999999999999999", nullptr, false, PainterMode::Paint, 0},
    };
    for (const auto& c : cases) {
        PainterOptions options;
        std::string error;
        const std::string label =
            std::string(c.mode ? c.mode : "(unset)") + " / " + (c.delay ? c.delay : "(unset)");
        const std::map<std::string, const char*> variables = {{"QMPAINT_MODE", c.mode},
                                                              {"QMPAINT_DELAY_MS", c.delay},
                                                              {"QMPAINT_CHUNKS", c.chunks},
                                                              {"QMPAINT_LOG", "log.txt"}};
        // Options are read through this lookup instead of the process environment, so each case
        // sees only its own variables.
        const auto variable = [&](const char* name) {
            const auto found = variables.find(name);
            return found == variables.end() ? nullptr : found->second;
        };
        ASSERT_EQ(ReadPainterOptions(variable, options, error) != 0, c.good) << label;
        if (!c.good) {
            // Every refusal names the variable that caused it.
            EXPECT_NE(error.find("QMPAINT_"), std::string::npos) << label << ": " << error;
            continue;
        }
        EXPECT_EQ(options.mode, c.expectedMode) << label;
        EXPECT_EQ(options.delayMs, c.expectedDelay) << label;
        EXPECT_EQ(options.logPath, "log.txt");
    }
}

// Each case sets one variable and leaves the others unset. The texture size must be a number from
// 16 to 8192. Map and value names come from fixed lists, and a trailing comma is refused.
// QMPAINT_VALUES on its own leaves maps at 0.
TEST(PainterOptions, ReadsTheTextureSizeTheChannelsTheValuesAndTheCopyOfTheReturnFile) {
    const struct {
        const char* name;
        const char* value;
        bool good;
        void (*check)(const PainterOptions&);
    } cases[] = {
        {"QMPAINT_TEXTURE_SIZE", "1024", true,
         [](const PainterOptions& o) { EXPECT_EQ(o.textureSize, 1024); }},
        {"QMPAINT_TEXTURE_SIZE", "16", true, [](const PainterOptions& o) { EXPECT_EQ(o.textureSize, 16); }},
        {"QMPAINT_TEXTURE_SIZE", "15", false, nullptr},
        {"QMPAINT_TEXTURE_SIZE", "8193", false, nullptr},
        {"QMPAINT_TEXTURE_SIZE", "1k", false, nullptr},
        {"QMPAINT_MAPS", "specular,bump,opacity,selfillum", true,
         [](const PainterOptions& o) {
             EXPECT_EQ(o.maps, paintSpecular | paintBump | paintOpacity | paintSelfIllumination);
         }},
        {"QMPAINT_MAPS", "bump", true, [](const PainterOptions& o) { EXPECT_EQ(o.maps, paintBump); }},
        {"QMPAINT_MAPS", "bump,reflection", false, nullptr},
        {"QMPAINT_MAPS", "bump,", false, nullptr},
        {"QMPAINT_VALUES", "colours,shininess,shading,selfillum", true,
         [](const PainterOptions& o) {
             EXPECT_EQ(o.values, returnColours | returnShininess | returnShading | returnSelfIllumination);
             EXPECT_EQ(o.maps, 0u);
         }},
        {"QMPAINT_VALUES", "colors", false, nullptr},
        {"QMPAINT_KEEP_RETURN", "C:\\kept.bin", true,
         [](const PainterOptions& o) { EXPECT_EQ(o.keepReturnPath, "C:\\kept.bin"); }},
        {"QMPAINT_KEEP_OPEN", "1", true, [](const PainterOptions& o) { EXPECT_TRUE(o.keepOpen); }},
        {"QMPAINT_KEEP_OPEN", "0", true, [](const PainterOptions& o) { EXPECT_FALSE(o.keepOpen); }},
        {"QMPAINT_KEEP_OPEN", "yes", false, nullptr},
        {"QMPAINT_ERROR_MS", "0", true, [](const PainterOptions& o) { EXPECT_EQ(o.errorShownMs, 0); }},
        {"QMPAINT_ERROR_MS", "60000", true,
         [](const PainterOptions& o) { EXPECT_EQ(o.errorShownMs, 60000); }},
        {"QMPAINT_ERROR_MS", "60001", false, nullptr},
        {"QMPAINT_ERROR_MS", "-1", false, nullptr},
        {"QMPAINT_HOLD_EVENT", "qmpaint hold 7", true,
         [](const PainterOptions& o) { EXPECT_EQ(o.holdEvent, "qmpaint hold 7"); }},
    };
    for (const auto& c : cases) {
        PainterOptions options;
        std::string error;
        const auto variable = [&](const char* name) {
            return std::string(name) == c.name ? c.value : nullptr;
        };
        const std::string label = std::string(c.name) + "=" + c.value;
        ASSERT_EQ(ReadPainterOptions(variable, options, error) != 0, c.good) << label << ": " << error;
        if (c.good)
            c.check(options);
        else
            EXPECT_NE(error.find(c.name), std::string::npos) << label << ": " << error;
    }
    PainterOptions unset;
    std::string error;
    // With nothing set, the defaults apply: the scene chooses the texture size, only the diffuse
    // map is painted, and errors show for 3000 ms.
    ASSERT_TRUE(ReadPainterOptions([](const char*) { return nullptr; }, unset, error));
    EXPECT_EQ(unset.textureSize, 0) << "chosen by the scene";
    EXPECT_EQ(unset.maps, 0u) << "the diffuse map only";
    EXPECT_EQ(unset.values, 0u);
    EXPECT_EQ(unset.errorShownMs, 3000);
    EXPECT_EQ(unset.holdEvent, "");

    // The error time is read first: a refusal of another variable is shown as long as it says.
    PainterOptions refused;
    // QMPAINT_ERROR_MS is valid and QMPAINT_MODE is not, so reading fails. The error time already
    // read must still be in refused.
    const auto badMode = [](const char* name) -> const char* {
        return std::string(name) == "QMPAINT_ERROR_MS" ? "0"
               : std::string(name) == "QMPAINT_MODE"   ? "x"
                                                       : nullptr;
    };
    EXPECT_FALSE(ReadPainterOptions(badMode, refused, error));
    EXPECT_EQ(refused.errorShownMs, 0);
}

} // namespace
