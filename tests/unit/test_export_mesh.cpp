// The mesh writer: vertices, faces and texture corners of CHUNK_MESH, non-finite values, the spherical
// fallback, slots, and meshes the host does not hand out.
#include "export_scenes.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/export_driver.h"
#include "quillex/export/mesh_writer.h"
#include "quillex/export/node_chunk.h"
#include "quillex/materials/export_lists.h"
#include "host/app/scene/scene_description.h"
#include "tools/qxdump/file_decoder.h"
#include "tools/qxdump/uv_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// A geometry object that has no render mesh to give.
class MeshlessObject : public GeomObject {
  public:
    Class_ID ClassID() override { return Class_ID(0x4d455348, 0); }
    Mesh* GetRenderMesh(TimeValue, INode*, View&, BOOL& needDelete) override {
        needDelete = FALSE;
        return nullptr;
    }
};

class MeshWriter : public ::testing::Test {
  protected:
    void SetUp() override { record = NewSceneRecord(); }
    void TearDown() override { ClearExportLists(record); }

    // The CHUNK_MESH of a parentless node written alone with one slot, from the vertex count on.
    Bytes MeshPart(INode* node, const std::string& fileName) {
        SlotCell slot{nullptr, nullptr};
        const ExchangeFile file = WriteAndRead(
            fileName, [&](ChunkFile& out) { WriteMeshNode(record, node, &slot, out, KeepParent); });
        EXPECT_EQ(file.error, "");
        if (file.chunks.size() != 2 || file.chunks[0].id != CHUNK_MESH) {
            ADD_FAILURE() << "expected one CHUNK_MESH";
            return {};
        }
        const Bytes& payload = file.chunks[0].payload;
        return Bytes(payload.begin() + 60, payload.end());
    }

    // Exports a mesh without map channel 1 of the vertices and faces and two more faces over the six
    // axis points moved by centre, so that the box is [-1, 1]^3 around centre when the other vertices
    // lie within it; corners gets its texture corners, their count checked.
    void ExportSphericalCorners(const char* name, const std::string& fileName, std::vector<Point3> vertices,
                                std::vector<std::array<DWORD, 3>> faces, const Point3& centre,
                                PayloadReader& corners) {
        const DWORD axes = static_cast<DWORD>(vertices.size());
        for (const Point3& p :
             {Point3(1.0f, 0.0f, 0.0f), Point3(-1.0f, 0.0f, 0.0f), Point3(0.0f, 1.0f, 0.0f),
              Point3(0.0f, -1.0f, 0.0f), Point3(0.0f, 0.0f, 1.0f), Point3(0.0f, 0.0f, -1.0f)})
            vertices.push_back(p + centre);
        faces.push_back({axes, axes + 2, axes + 4});
        faces.push_back({axes + 1, axes + 3, axes + 5});

        const Bytes written = MeshPart(AddNode(name, NewMeshObject(vertices, faces)), fileName);
        const size_t cornersAt = 4 + 12 * vertices.size() + 4 + 16 * faces.size();
        ASSERT_EQ(written.size(), cornersAt + 4 + 36 * faces.size());
        corners = PayloadReader(Bytes(written.begin() + static_cast<long>(cornersAt), written.end()));
        EXPECT_EQ(corners.I32(), static_cast<int>(faces.size()));
    }
    UtilityRecord record;
};

TEST_F(MeshWriter, NonFiniteValuesAreWrittenAsZeroWithoutTouchingTheScene) {
    const std::vector<Point3> vertices = {
        {nan, 1.0f, 2.0f}, {3.0f, -inf, 4.0f}, {5.0f, 6.0f, 7.0f}, {8.0f, 9.0f, inf}};
    const std::vector<Point3> uvs = {
        {0.0f, 0.0f, 0.0f}, {nan, 0.5f, 0.0f}, {1.0f, 1.0f, inf}, {0.25f, 0.75f, 0.0f}};
    TriObject* object = NewMeshObject(vertices, {{0, 1, 2}, {2, 3, 0}}, &uvs);
    INode* node = AddNode("Broken", object);

    const Bytes written = MeshPart(node, "mesh_nonfinite.bin");
    ByteWriter expected;
    expected.I32(4)
        .Vec3({0.0f, 1.0f, 2.0f})
        .Vec3({3.0f, 0.0f, 4.0f})
        .Vec3({5.0f, 6.0f, 7.0f})
        .Vec3({8.0f, 9.0f, 0.0f});
    expected.I32(2).U32(0).U32(1).U32(2).U32(EDGE_A | EDGE_B).U32(2).U32(3).U32(0).U32(EDGE_A | EDGE_B);
    expected.I32(2).Vec3(uvs[0]).Vec3({0.0f, 0.5f, 0.0f}).Vec3({1.0f, 1.0f, 0.0f});
    expected.Vec3({1.0f, 1.0f, 0.0f}).Vec3(uvs[3]).Vec3(uvs[0]);
    EXPECT_EQ(written, expected.bytes());

    const Mesh mesh = HostRenderMesh(node);
    EXPECT_TRUE(std::isnan(mesh.verts[0].x)) << "the scene's vertices stay as they were";
    EXPECT_TRUE(std::isinf(mesh.verts[1].y));
    EXPECT_TRUE(std::isinf(mesh.verts[3].z));
    EXPECT_TRUE(std::isnan(mesh.mapVerts(1)[1].x)) << "the scene's texture vertices stay as they were";
    EXPECT_TRUE(std::isinf(mesh.mapVerts(1)[2].z));
}

TEST_F(MeshWriter, FlagsWordIsWrittenUnchanged) {
    TriObject* object =
        NewMeshObject({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, {{0, 1, 2}});
    object->GetMesh().faces[0].flags = 0x0007000Bu; // material ID 7, hidden, edges a-b and b-c
    object->GetMesh().faces[0].smGroup = 0xFFFFFFFFu;
    const Bytes written = MeshPart(AddNode("Flags", object), "mesh_flags.bin");
    ASSERT_GE(written.size(), 4u + 36u + 4u + 16u);
    EXPECT_EQ(Bytes(written.begin() + 40, written.begin() + 60),
              ByteWriter().I32(1).U32(0).U32(1).U32(2).U32(0x0007000Bu).bytes());
}

// Points of the unit sphere around the origin, the centre of their box.
struct SphericalCase {
    const char* label;
    Point3 a, b, c;
    Point3 uvA, uvB, uvC;
};

const float rad = 3.14159265f / 180.0f;

Point3 OnEquator(float degreesFromY) {
    return {std::sin(degreesFromY * rad), std::cos(degreesFromY * rad), 0.0f};
}

Point3 AtLatitude(float degrees) {
    return {0.0f, std::cos(degrees * rad), std::sin(degrees * rad)};
}

TEST_F(MeshWriter, SphericalFallbackWithSeamCorrection) {
    const SphericalCase cases[] = {
        {"axes",
         {1.0f, 0.0f, 0.0f},
         {0.0f, 1.0f, 0.0f},
         {0.0f, 0.0f, 1.0f},
         {0.75f, 0.5f, 0.0f},
         {0.5f, 0.5f, 0.0f},
         {0.5f, 1.0f, 0.0f}},
        // u of 0.25, 1.0, 0.25: the first and last corners lie more than half a turn below 1.0.
        {"back and below",
         {-1.0f, 0.0f, 0.0f},
         {0.0f, -1.0f, 0.0f},
         {-0.6f, 0.0f, -0.8f},
         {1.25f, 0.5f, 0.0f},
         {1.0f, 0.5f, 0.0f},
         {1.25f, 0.2048328f, 0.0f}},
        // u of 0.95, 0.05, 0.97: the corner across the seam moves up by one.
        {"u seam",
         OnEquator(162),
         OnEquator(-162),
         OnEquator(169.2f),
         {0.95f, 0.5f, 0.0f},
         {1.05f, 0.5f, 0.0f},
         {0.97f, 0.5f, 0.0f}},
        // v of 0.95, 0.05 and 0.9 (latitudes 81, -81, 72 seen from +y): the latitude does not wrap
        // around, so v stays as it is however far the corners lie apart.
        {"no seam in v",
         AtLatitude(81),
         AtLatitude(-81),
         AtLatitude(72),
         {0.5f, 0.95f, 0.0f},
         {0.5f, 0.05f, 0.0f},
         {0.5f, 0.9f, 0.0f}},
    };
    // Every case's corners plus the six axis points, so that the box is [-1, 1]^3 around the origin,
    // moved away from the origin to show that the centre is the box's.
    const Point3 centre(100.0f, -20.0f, 7.0f);
    std::vector<Point3> vertices;
    std::vector<std::array<DWORD, 3>> faces;
    for (const SphericalCase& test : cases) {
        const DWORD first = static_cast<DWORD>(vertices.size());
        for (const Point3& p : {test.a, test.b, test.c})
            vertices.push_back(p + centre);
        faces.push_back({first, first + 1, first + 2});
    }
    PayloadReader corners({});
    ASSERT_NO_FATAL_FAILURE(
        ExportSphericalCorners("Ball", "mesh_spherical.bin", vertices, faces, centre, corners));
    for (const SphericalCase& test : cases) {
        SCOPED_TRACE(test.label);
        for (const Point3& expected : {test.uvA, test.uvB, test.uvC}) {
            const std::array<float, 3> uvw = corners.Vec3();
            EXPECT_NEAR(uvw[0], expected.x, 1e-5);
            EXPECT_NEAR(uvw[1], expected.y, 1e-5);
            EXPECT_EQ(uvw[2], 0.0f);
        }
    }
}

// Many vertices, used by faces whose corners lie far apart in the vertex array and come back to the same
// vertices later, more often than there are vertices: every corner gets its own vertex's coordinates,
// whatever other vertices the faces between used.
TEST_F(MeshWriter, SphericalCornersOfFacesThatJumpAcrossALargeVertexArray) {
    const DWORD stride = 8192, perRow = stride;
    // Points of the equator between -80 and 80 degrees, all different: no face crosses the seam, so each
    // corner is its vertex's own coordinate. The six axis points make the box [-1, 1]^3 around the origin.
    std::vector<Point3> vertices;
    for (DWORD i = 0; i < 3 * stride; ++i)
        vertices.push_back(OnEquator(-80.0f + 160.0f * float((i * 37) % 8191) / 8191.0f));
    std::vector<std::array<DWORD, 3>> faces;
    for (DWORD i = 0; i < perRow; ++i)
        faces.push_back({i, i + stride, i + 2 * stride});
    for (DWORD i = 0; i < perRow; ++i)
        faces.push_back({i + 2 * stride, i + 1, i + stride + 3});

    PayloadReader corners({});
    ASSERT_NO_FATAL_FAILURE(ExportSphericalCorners("Far", "mesh_spherical_far.bin", vertices, faces,
                                                   Point3(0.0f, 0.0f, 0.0f), corners));
    int wrong = 0;
    for (size_t face = 0; face < faces.size(); ++face)
        for (const DWORD vertex : faces[face]) {
            const Point3 expected = SphericalUV(vertices[vertex]);
            const std::array<float, 3> uvw = corners.Vec3();
            if (uvw[0] == expected.x && uvw[1] == expected.y && uvw[2] == 0.0f)
                continue;
            ADD_FAILURE() << "face " << face << ": vertex " << vertex << " has (" << uvw[0] << ", " << uvw[1]
                          << "), not (" << expected.x << ", " << expected.y << ")";
            if (++wrong == 5)
                return;
        }
}

// The bundled scene's irregular mesh has faces from far below to far above its centre: with v wrapped
// like u, corners got v above 1 and six of its eight faces were laid over others. Two still overlap
// each other, and not through the seam: seen from the centre, vertex 6 lies inside the cone of face 2
// (the mesh is not star-shaped around that point), so face 6 folds over face 2 in any spherical layout.
TEST_F(MeshWriter, SphericalFacesOfTheUnmappedSceneKeepTheLatitudeAndFoldOnlyWhereTheShapeDoes) {
    CStr error;
    ASSERT_TRUE(ReadSceneInput(record.hostInterface, QX_SOURCE_DIR "/scenes/unmapped.json", error)) << error;
    ASSERT_EQ(ExportAndRead(record, "mesh_unmapped.bin", nullptr, AllNodes).error, "");
    UvLayout layout;
    std::string notFound;
    ASSERT_TRUE(FindUvLayout(ReadFileBytes(TempFilePath("mesh_unmapped.bin")), "Shard01", layout, notFound))
        << notFound;
    ASSERT_EQ(layout.corners.size(), 8u * 6u);
    for (size_t i = 1; i < layout.corners.size(); i += 2) {
        EXPECT_GE(layout.corners[i], 0.0f) << "corner " << i / 2;
        EXPECT_LE(layout.corners[i], 1.0f) << "corner " << i / 2;
    }
    EXPECT_EQ(OverlappingFaces(layout),
              std::vector<bool>({false, false, true, false, false, false, true, false}));
}

TEST_F(MeshWriter, SphericalUVOfAPointAboveTheCentre) {
    const Point3 uv = SphericalUV(Point3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(uv.x, 0.5f);
    EXPECT_FLOAT_EQ(uv.y, 1.0f);
    EXPECT_EQ(uv.z, 0.0f);
}

TEST_F(MeshWriter, MeshWithoutChannelOneAndWithoutFaces) {
    const Bytes written =
        MeshPart(AddNode("Points", NewMeshObject({{1.0f, 2.0f, 3.0f}}, {})), "mesh_nofaces.bin");
    EXPECT_EQ(written, ByteWriter().I32(1).Vec3({1.0f, 2.0f, 3.0f}).I32(0).I32(0).bytes());
}

// An empty mesh has no vertex array at all (a mesh of points or lines only becomes one).
TEST_F(MeshWriter, MeshWithoutVerticesWritesZeroCountsWithoutReadingItsArrays) {
    for (const bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "with channel 1" : "without channel 1");
        const std::vector<Point3> noCoordinates;
        const Bytes written = MeshPart(
            AddNode("Empty", NewMeshObject({}, {}, mapped ? &noCoordinates : nullptr)), "mesh_empty.bin");
        EXPECT_EQ(written, ByteWriter().I32(0).I32(0).I32(0).bytes());
    }
}

TEST_F(MeshWriter, NoRenderMeshWritesThreeZeroCounts) {
    const Bytes written = MeshPart(AddNode("Nothing", new MeshlessObject), "mesh_meshless.bin");
    EXPECT_EQ(written, ByteWriter().I32(0).I32(0).I32(0).bytes());
}

TEST_F(MeshWriter, SlotsWithAnEmptyMiddleSlot) {
    StdMat2* first = NewStandardMaterial("First");
    StdMat2* third = NewStandardMaterial("Third");
    SlotCell slot3{third, nullptr}, slot2{nullptr, &slot3}, slot1{first, &slot2};
    INode* node = AddNode("Slots", NewMeshObject({{0.0f, 0.0f, 0.0f}}, {}));
    const ExchangeFile file = WriteAndRead(
        "mesh_slots.bin", [&](ChunkFile& out) { WriteMeshNode(record, node, &slot1, out, KeepParent); });
    ASSERT_EQ(file.chunks.size(), 2u);
    const Bytes& payload = file.chunks[0].payload;
    EXPECT_EQ(Bytes(payload.begin() + 52, payload.begin() + 68),
              ByteWriter().U32(3).Ref(first).U32(0).Ref(third).bytes());
    first->DeleteThis();
    third->DeleteThis();
}

TEST_F(MeshWriter, EntriesOfUnknownKindWriteNothing) {
    AppendEntry(record, AddNode("Odd", nullptr), 50, nullptr);
    const ExchangeFile file =
        WriteAndRead("mesh_oddkind.bin", [&](ChunkFile& out) { WriteObjects(record, out, KeepParent); });
    ASSERT_EQ(file.chunks.size(), 1u);
    EXPECT_EQ(file.chunks[0].id, CHUNK_END);
}

TEST_F(MeshWriter, HolderIndicesCountFromOneAndAreKept) {
    INode* a = AddNode("A", nullptr);
    INode* b = AddNode("B", nullptr);
    EXPECT_EQ(NodeReference(record, a), reinterpret_cast<UINT_PTR>(a));
    EXPECT_EQ(HolderIndex(record, a), 1);
    EXPECT_EQ(HolderIndex(record, b), 2);
    EXPECT_EQ(HolderIndex(record, a), 1);
    EXPECT_EQ(NodeReference(record, a), 1u);
    EXPECT_EQ(NodeReference(record, nullptr), 0u);
}

} // namespace
