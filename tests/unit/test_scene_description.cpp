// Scene descriptions (JSON, with meshes from OBJ and glTF files), whole glTF 2.0 scenes, and the
// report of the evaluated scene: every kind reads, refusals name the file and the place and leave the
// scene as it was, shared glTF meshes become instances.
#include "host/app/scene/scene_description.h"
#include "host/app/scene/scene_report.h"
#include "host_test_classes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

using json = nlohmann::json;

// QX_SOURCE_DIR comes from the build, so the checked-in scene files are found wherever the test
// runs.
const std::string sourceDir = QX_SOURCE_DIR;
const std::string scenesDir = sourceDir + "/scenes/";
// The sample glTF files live here; the tests that need them skip when a file is missing.
const std::string assimpGltf = "/usr/share/assimp/models/glTF2/";
// Used to turn the radians that glTF stores into the degrees the report gives.
constexpr double Pi = 3.14159265358979;

// Creates the shared folder on each call, so any test can write into it; the same name in two
// tests points at the same file and the later write replaces it.
std::string TempPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qhost-scene-description-tests";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// The stream is a temporary that is closed at the end of the statement, so the whole text is on
// disk before the path is returned; binary mode keeps the bytes as given.
std::string WriteTemp(const std::string& name, const std::string& text) {
    std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Each test gets a fresh fixture and so a fresh Interface ip with an empty scene.
class SceneDescription : public ::testing::Test {
  protected:
    // Reads a scene file; on failure the test fails with the message.
    void ReadOk(const std::string& path) {
        CStr error;
        // ReadSceneInput returns 1 on success; on failure the message is shown with the assertion.
        ASSERT_EQ(ReadSceneInput(&ip, path.c_str(), error), 1) << error.data();
        EXPECT_STREQ(error.data(), "");
    }
    // Reads a description given as text; returns the error message ("" on success).
    std::string ReadText(const std::string& text, const std::string& name = "scene.json") {
        CStr error;
        // The text goes to a temporary file named name, so any message starts with that file's
        // full path; the return value is not checked here, only the message.
        ReadSceneDescription(&ip, WriteTemp(name, text).c_str(), error);
        return error.data();
    }
    json Report() { return json::parse(SceneReport(&ip)); }
    INode* Node(const char* name) { return FindNode(ip.GetRootNode(), name); }
    // Depth-first search in child order that returns the first match; the root node is never
    // returned, even when its name matches.
    static INode* FindNode(INode* node, const char* name) {
        if (std::string(node->GetName()) == name && !node->IsRootNode())
            return node;
        for (int i = 0; i < node->NumberOfChildren(); i++)
            if (INode* found = FindNode(node->GetChildNode(i), name))
                return found;
        return nullptr;
    }
    // Linear search that returns the first element whose key equals name.
    static const json& Entry(const json& list, const char* key, const std::string& name) {
        for (const json& e : list)
            if (e[key] == name)
                return e;
        // On a miss the failure is recorded and a reference to this static null value is returned,
        // since a reference to a local could not outlive the call.
        static const json none;
        ADD_FAILURE() << "no entry " << key << " = " << name;
        return none;
    }
    Interface ip;
};

void ExpectNear(const Point3& p, float x, float y, float z) {
    // Each axis must be within 1e-4 of the expected value.
    EXPECT_NEAR(p.x, x, 1e-4f);
    EXPECT_NEAR(p.y, y, 1e-4f);
    EXPECT_NEAR(p.z, z, 1e-4f);
}

TEST_F(SceneDescription, AllKindsSceneReadsEveryNodeObjectAndMaterialKind) {
    ReadOk(scenesDir + "all-kinds.json");
    json r = Report();
    EXPECT_EQ(r["time"], 160);
    EXPECT_EQ(r["background"], json({0.1, 0.1, 0.12}));

    // Flags, groups, hierarchy
    const json& nodes = r["nodes"];
    // Flags are compared as whole lists, so a node with an extra flag fails too.
    EXPECT_EQ(Entry(nodes, "name", "Group01")["flags"], json({"groupHead"}));
    EXPECT_EQ(Entry(nodes, "name", "Quad01")["flags"], json({"selected", "groupMember"}));
    EXPECT_EQ(Entry(nodes, "name", "Quad01")["parent"], "Group01");
    EXPECT_EQ(Entry(nodes, "name", "OpenGroup")["flags"], json({"groupHead", "openGroupHead"}));
    EXPECT_EQ(Entry(nodes, "name", "Ball")["flags"], json({"groupMember", "openGroupMember"}));
    EXPECT_EQ(Entry(nodes, "name", "Floor")["flags"], json({"frozen"}));
    EXPECT_EQ(Entry(nodes, "name", "Hidden")["flags"], json({"hidden"}));
    EXPECT_EQ(Entry(nodes, "name", "Spot01.Target")["flags"], json({"isTarget"}));
    EXPECT_EQ(Entry(nodes, "name", "Spot01")["target"], "Spot01.Target");

    // Objects: kinds, classes, instances through a named object and through "instance"
    struct Expected {
        const char* node;
        const char* kind;
        const char* cls;
    };
    for (const Expected& e : {Expected{"Group01", "helper", "Dummy"},
                              {"Quad01", "geometry", "Editable Mesh"},
                              {"Ball", "geometry", "Sphere"},
                              {"Floor", "geometry", "Plane"},
                              {"Crate", "geometry", "Box"},
                              {"Bone01", "geometry", "Bone"},
                              {"Unpainted", "geometry", "Never Painted"},
                              {"Path", "shape", "Line"},
                              {"Spot01.Target", "helper", "Target"},
                              {"Omni01", "light", "Light"},
                              {"Camera01", "camera", "Camera"}}) {
        const json& object = Entry(nodes, "name", e.node)["object"];
        EXPECT_EQ(object["kind"], e.kind) << e.node;
        EXPECT_EQ(object["class"], e.cls) << e.node;
    }
    EXPECT_TRUE(Entry(nodes, "name", "Transform")["object"].is_null());
    // Equal object IDs mean both nodes share one object, whether shared through a named object
    // (Quad01 and Quad02) or through "instance" (Crate and Crate02).
    EXPECT_EQ(Entry(nodes, "name", "Quad01")["object"]["id"], Entry(nodes, "name", "Quad02")["object"]["id"]);
    EXPECT_EQ(Entry(nodes, "name", "Crate")["object"]["id"], Entry(nodes, "name", "Crate02")["object"]["id"]);
    // Proxy has an object of its own, not Crate's.
    EXPECT_NE(Entry(nodes, "name", "Crate")["object"]["id"], Entry(nodes, "name", "Proxy")["object"]["id"]);
    EXPECT_EQ(Node("Quad01")->GetObjectRef(), Node("Quad02")->GetObjectRef());
    EXPECT_EQ(Entry(nodes, "name", "Proxy")["object"]["renderable"], false);
    EXPECT_TRUE(Entry(nodes, "name", "Hidden")["mesh"]["channel1"].is_null()); // "uvw": false
    // A 4 by 4 plane has 16 quads of two triangles each, giving the 32 faces.
    EXPECT_EQ(Entry(nodes, "name", "Floor")["mesh"]["faces"], 32);             // 4 x 4 segments

    // The inline mesh keeps its face flags, material IDs and channel 1
    Mesh& quad = static_cast<TriObject*>(Node("Quad01")->GetObjectRef())->GetMesh();
    ASSERT_EQ(quad.numFaces, 2);
    // Masking with EDGE_ALL and FACE_HIDDEN ignores any other flag bits; the first face shows
    // edges A and B and the second is hidden with edges B and C visible.
    EXPECT_EQ(quad.faces[0].flags & (EDGE_ALL | FACE_HIDDEN), EDGE_A | EDGE_B);
    EXPECT_EQ(quad.faces[1].flags & (EDGE_ALL | FACE_HIDDEN), EDGE_B | EDGE_C | FACE_HIDDEN);
    EXPECT_EQ(quad.faces[1].getMatID(), 1);
    ASSERT_EQ(quad.getNumMapVerts(1), 4);
    ExpectNear(quad.mapVerts(1)[2], 1, 1, 0);
    // The third corner of map face 1 points at map vertex 3, so channel 1 keeps its own face
    // indices.
    EXPECT_EQ(quad.mapFaces(1)[1].t[2], 3u);

    // Materials: every kind, shaders, map states and files
    const json& materials = r["materials"];
    EXPECT_EQ(Entry(materials, "name", "Parts")["kind"], "multi");
    // A null in the list stands for an empty slot between sub-materials.
    EXPECT_EQ(Entry(materials, "name", "Parts")["subs"], json({"Painted", "Blue", nullptr, "Brass"}));
    EXPECT_EQ(Entry(materials, "name", "TwoFaces")["kind"], "doubleSided");
    EXPECT_EQ(Entry(materials, "name", "Mixed")["kind"], "blend");
    const json& painted = Entry(materials, "name", "Painted");
    EXPECT_EQ(painted["shader"], "blinn");
    EXPECT_EQ(painted["specularLevel"], 0.4);
    const json& diffuse = Entry(painted["maps"], "channel", "diffuse");
    EXPECT_EQ(diffuse["state"], 2);
    // The report gives the full path of the bitmap, the relative name joined to the folder of the
    // scene file.
    EXPECT_EQ(diffuse["file"], scenesDir + "textures/painted.png");
    EXPECT_EQ(Entry(painted["maps"], "channel", "opacity")["state"], 1);
    EXPECT_EQ(Entry(painted["maps"], "channel", "bump")["texture"], "checker");
    EXPECT_EQ(Entry(painted["maps"], "channel", "bump")["amount"], 0.3);
    EXPECT_EQ(Entry(painted["maps"], "channel", "ambient")["state"], 0);
    const json& brass = Entry(materials, "name", "Brass");
    EXPECT_EQ(brass["shader"], "metal");
    EXPECT_EQ(brass["selfIllumColor"], json({0.1, 0.05, 0.0}));
    EXPECT_EQ(Entry(brass["maps"], "channel", "specular")["index"], -1);
    EXPECT_EQ(Entry(brass["maps"], "channel", "reflection")["state"], 2);

    // Lights, cameras, viewport
    const json& lights = r["lights"];
    ASSERT_EQ(lights.size(), 5u);
    // Each of the five light types must appear exactly once among the five lights.
    for (const char* type : {"omni", "targetSpot", "directional", "freeSpot", "targetDirectional"})
        EXPECT_EQ(
            std::count_if(lights.begin(), lights.end(), [&](const json& l) { return l["type"] == type; }), 1)
            << type;
    EXPECT_EQ(Entry(lights, "node", "Sun")["shape"], "rectangle");
    EXPECT_EQ(Entry(lights, "node", "Sun")["aspect"], 1.5);
    EXPECT_EQ(Entry(lights, "node", "Spot01")["hotspot"], 30.0);
    EXPECT_EQ(Entry(lights, "node", "Spot01")["color"], json({1.0, 0.9, 0.7}));
    EXPECT_EQ(Entry(lights, "node", "Omni01")["multiplier"], 0.8);
    EXPECT_EQ(Entry(r["cameras"], "node", "Camera01")["type"], "target");
    EXPECT_EQ(Entry(r["cameras"], "node", "Camera02")["type"], "free");
    EXPECT_EQ(Entry(r["cameras"], "node", "Camera02")["fov"], 60.0);
    EXPECT_EQ(r["viewport"]["type"], "camera");
    EXPECT_EQ(r["viewport"]["camera"], "Camera02");
    // The camera view in the report is also the one set on the host's active viewport.
    EXPECT_EQ(ip.ActiveViewportSetup().GetViewCamera(), Node("Camera02"));
}

TEST_F(SceneDescription, TransformsAreRelativeToTheParent) {
    // An empty message means the description was read without a refusal.
    ASSERT_EQ(ReadText(R"({"nodes": [
        {"name": "Parent", "position": [10, 0, 0], "rotation": [0, 0, 90], "scale": 2,
         "children": [{"name": "Child", "position": [1, 0, 0]}]},
        {"name": "Quaternion", "rotation": [0, 0, 0.7071068, 0.7071068]},
        {"name": "Matrix", "matrix": [[0, 1, 0], [-1, 0, 0], [0, 0, 1], [5, 6, 7]],
         "offset": {"position": [0, 0, 3], "rotation": [90, 0, 0]}}]})"),
              "");
    Matrix3 parent = Node("Parent")->GetNodeTM(0);
    // Parent turns 90 degrees about z and scales by 2: its x axis (1, 0, 0) becomes (0, 1, 0) and
    // then (0, 2, 0).
    ExpectNear(parent.GetRow(0), 0, 2, 0); // x axis turned to y and scaled
    ExpectNear(parent.GetRow(1), -2, 0, 0);
    ExpectNear(parent.GetTrans(), 10, 0, 0);
    // Child's local (1, 0, 0) goes through Parent's scale and turn to (0, 2, 0) and then adds
    // Parent's (10, 0, 0), giving (10, 2, 0).
    ExpectNear(Node("Child")->GetNodeTM(0).GetTrans(), 10, 2, 0);
    ExpectNear(Node("Child")->GetNodeTM(0).GetRow(0), 0, 2, 0);
    // Read as x, y, z, w, the quaternion has sin 45 and cos 45 on z and w, a 90 degree turn about
    // z.
    Matrix3 q = Node("Quaternion")->GetNodeTM(0); // 90 degrees about z, as the Euler angles above
    ExpectNear(q.GetRow(0), 0, 1, 0);
    ExpectNear(q.GetRow(1), -1, 0, 0);
    Matrix3 m = Node("Matrix")->GetNodeTM(0);
    // The four matrix rows are taken as x axis, y axis, z axis and translation.
    ExpectNear(m.GetRow(0), 0, 1, 0);
    ExpectNear(m.GetTrans(), 5, 6, 7);
    Matrix3 offset = Node("Matrix")->GetObjOffset();
    // The offset turns 90 degrees about x, so its y axis (0, 1, 0) becomes (0, 0, 1).
    ExpectNear(offset.GetRow(1), 0, 0, 1);
    ExpectNear(offset.GetTrans(), 0, 0, 3);
}

TEST_F(SceneDescription, ObjMeshSplitsPolygonsAndKeepsMaterialsAndTextureCoordinates) {
    ReadOk(scenesDir + "all-kinds.json");
    Mesh& mesh = static_cast<TriObject*>(Node("Pyramid")->GetObjectRef())->GetMesh();
    ASSERT_EQ(mesh.numVerts, 5);
    // Four base corners and the apex give 5 vertices; the base quad splits into 2 triangles and
    // the sides add 4, giving 6 faces.
    ASSERT_EQ(mesh.numFaces, 6); // the base quad as two triangles, four sides
    ExpectNear(mesh.verts[4], 0, 0, 15);
    // The base's fan: the diagonal (first corner to third) is invisible on both halves.
    EXPECT_EQ(mesh.faces[0].flags & EDGE_ALL, EDGE_A | EDGE_B);
    EXPECT_EQ(mesh.faces[1].flags & EDGE_ALL, EDGE_B | EDGE_C);
    // The first half starts at the fourth OBJ vertex, index 3, and the second half ends at the
    // first, index 0.
    EXPECT_EQ(mesh.faces[0].v[0], 3u);
    EXPECT_EQ(mesh.faces[1].v[2], 0u);
    // Side triangles are not split, so all their edges stay visible.
    EXPECT_EQ(mesh.faces[2].flags & EDGE_ALL, EDGE_ALL);
    EXPECT_EQ(mesh.faces[0].getMatID(), 0);
    // The last face uses the second material of the OBJ, ID 1.
    EXPECT_EQ(mesh.faces[5].getMatID(), 1);
    ASSERT_EQ(mesh.getNumMapVerts(1), 5);
    ASSERT_EQ(mesh.getNumMapFaces(1), 6);
    EXPECT_EQ(mesh.mapFaces(1)[2].t[2], 4u);
    // Map vertex 4 is the apex's texture coordinate, the middle of the map.
    ExpectNear(mesh.mapVerts(1)[4], 0.5f, 0.5f, 0);
}

#ifndef _WIN32
// A material library that is a pipe would never deliver an end: the OBJ reads without it.
TEST_F(SceneDescription, ObjMaterialLibraryThatIsNotARegularFileIsPassedOver) {
    // The path is removed first, since mkfifo fails on a path that already exists.
    const std::string pipe = TempPath("pipe.mtl");
    std::filesystem::remove(pipe);
    // 0600 gives read and write to the owner only.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    WriteTemp("piped.obj", "mtllib pipe.mtl\nusemtl Red\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    // Reading must finish and succeed; if the pipe were opened for reading the call would wait for
    // a writer.
    EXPECT_EQ(ReadText(R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "file": "piped.obj"}}]})"), "");
    // Removed right after the read, before the checks that could end the test.
    std::filesystem::remove(pipe);
    Mesh& mesh = static_cast<TriObject*>(Node("A")->GetObjectRef())->GetMesh();
    ASSERT_EQ(mesh.numFaces, 1);
    // Without the library, "usemtl Red" names no known material and the face keeps ID 0.
    EXPECT_EQ(mesh.faces[0].getMatID(), 0);
}

// A folder name may hold a colon: the material library beside the OBJ is still the one read.
TEST_F(SceneDescription, ObjMaterialLibraryIsReadFromAFolderWithAColonInItsName) {
    std::filesystem::create_directories(TempPath("colon:folder"));
    // Red is the first material in the library and Blue the second.
    WriteTemp("colon:folder/two.mtl", "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n");
    WriteTemp("colon:folder/blue.obj", "mtllib two.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Blue\nf 1 2 3\n");
    EXPECT_EQ(
        ReadText(
            R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "file": "colon:folder/blue.obj"}}]})"),
        "");
    Mesh& mesh = static_cast<TriObject*>(Node("A")->GetObjectRef())->GetMesh();
    ASSERT_EQ(mesh.numFaces, 1);
    // The face uses Blue, the second material in the library, so its ID is 1.
    EXPECT_EQ(mesh.faces[0].getMatID(), 1);
}
#endif

TEST_F(SceneDescription, GltfMeshesJoinPrimitivesWithMaterialIdsAndTurnTextureCoordinates) {
    // The same file is read twice, once picking the mesh by name and once by index.
    ASSERT_EQ(ReadText(R"({"nodes": [
        {"name": "ByName", "object": {"kind": "mesh", "file": ")" +
                       scenesDir + R"(meshes/quads.gltf", "mesh": "Halves"}},
        {"name": "ByIndex", "object": {"kind": "mesh", "file": ")" +
                       scenesDir + R"(meshes/quads.gltf", "mesh": 0}}]})"),
              "");
    Mesh& halves = static_cast<TriObject*>(Node("ByName")->GetObjectRef())->GetMesh();
    ASSERT_EQ(halves.numFaces, 2);
    // Two primitives of 4 vertices each are joined, giving 8 vertices.
    EXPECT_EQ(halves.numVerts, 8); // each primitive brings its own vertices
    EXPECT_EQ(halves.faces[0].getMatID(), 0);
    // Each primitive's faces get the primitive's index as their material ID.
    EXPECT_EQ(halves.faces[1].getMatID(), 1);
    // The second primitive's face starts at vertex 4, the count of vertices before it.
    EXPECT_EQ(halves.faces[1].v[0], 4u);
    EXPECT_FALSE(halves.mapSupport(1)); // no TEXCOORD_0
    Mesh& quad = static_cast<TriObject*>(Node("ByIndex")->GetObjectRef())->GetMesh();
    ASSERT_EQ(quad.getNumMapVerts(1), 4);
    // The v coordinate is turned as 1 - v, so glTF's (0, 1) becomes the host's (0, 0) and (1, 0)
    // becomes (1, 1).
    ExpectNear(quad.mapVerts(1)[0], 0, 0, 0); // glTF (0, 1) is the host's (0, 0)
    ExpectNear(quad.mapVerts(1)[2], 1, 1, 0);
}

// Each bad description: the text, and what the message must say after the file name.
struct BadInput {
    // The whole description as JSON text.
    const char* text;
    // A part that must appear in the message; most begin with ": " and a JSON pointer to the bad
    // value.
    const char* message;
};

const BadInput badInputs[] = {
    {"{\"nodes\": [\n  {\"name\": \"A\",}\n]}", "parse error at line 2, column 16"},
    {"[]", ": /: is an array, expected an object"},
    {R"({"nodez": []})", ": /: unknown key \"nodez\""},
    {R"({"nodes": [{"position": [0, 0, 0]}]})", ": /nodes/0: missing \"name\""},
    {R"({"nodes": [{"name": "A"}, {"name": "A"}]})",
     ": /nodes/1: node name \"A\" is already used at /nodes/0"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "cube"}}]})",
     ": /nodes/0/object/kind: unknown object kind \"cube\""},
    {R"({"nodes": [{"name": "A", "object": {"kind": "box", "length": 1, "width": 1}}]})",
     ": /nodes/0/object: missing \"height\""},
    {R"({"nodes": [{"name": "A", "object": {"kind": "box", "length": -1, "width": 1, "height": 1}}]})",
     ": /nodes/0/object/length: is -1, expected a number from 0"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "sphere", "radius": 1, "segments": 2.5}}]})",
     ": /nodes/0/object/segments: is 2.5, expected an integer"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "light", "renderable": false}}]})",
     ": /nodes/0/object: unknown key \"renderable\""},
    {R"({"nodes": [{"name": "A", "object": {"kind": "light", "type": "area"}}]})",
     ": /nodes/0/object/type: unknown light type \"area\""},
    {R"({"nodes": [{"name": "A", "object": {"kind": "camera", "fov": 180}}]})",
     ": /nodes/0/object/fov: is 180, expected a number from 0.01"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "verts": [[0, 0, 0], [1, 0, 0], [0, 1, 0]],
         "faces": [[0, 1, 3]]}}]})",
     ": /nodes/0/object/faces/0/2: is 3, expected an integer from 0 to 2"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "verts": [[0, 0]]}}]})",
     ": /nodes/0/object/verts/0: has 2 elements, expected 3"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "verts": [[0, 0, 0]], "faces": [[0, 0, 0]],
         "uvs": {"verts": [[0, 0]], "faces": []}}}]})",
     ": /nodes/0/object/uvs/faces: has 0 map faces for 1 faces"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "file": "x.obj", "verts": []}}]})",
     ": /nodes/0/object/file: a mesh comes either from a file or from verts and faces"},
    {R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "file": "missing.obj"}}]})",
     ": /nodes/0/object/file: "},
    {R"({"nodes": [{"name": "A", "object": {"kind": "dummy", "name": "D"}}]})",
     ": /nodes/0/object/name: only the entries of \"objects\" have names"},
    {R"({"nodes": [{"name": "A", "object": "Nothing"}]})",
     ": /nodes/0/object: there is no object named \"Nothing\""},
    {R"({"nodes": [{"name": "A", "instance": "B"}, {"name": "B", "instance": "A"}]})",
     "refers back to itself"},
    {R"({"nodes": [{"name": "A"}, {"name": "B", "instance": "A"}]})",
     ": /nodes/1/instance: node \"A\" has no object to share"},
    {R"({"nodes": [{"name": "A", "instance": "B", "object": {"kind": "dummy"}}, {"name": "B"}]})",
     ": /nodes/0/instance: a node has either an object or an instance"},
    {R"({"nodes": [{"name": "A", "target": "Nowhere"}]})",
     ": /nodes/0/target: there is no node named \"Nowhere\""},
    {R"({"nodes": [{"name": "A", "flags": ["visible"]}]})", ": /nodes/0/flags/0: unknown flag \"visible\""},
    {R"({"nodes": [{"name": "A", "matrix": [[1, 0, 0], [0, 1, 0], [0, 0, 1], [0, 0, 0]], "position": [1, 2, 3]}]})",
     ": /nodes/0/position: a transform is either a matrix or position, rotation and scale"},
    {R"({"nodes": [{"name": "A", "material": "Gold"}]})",
     ": /nodes/0/material: there is no material named \"Gold\""},
    {R"({"materials": [{"name": "M", "kind": "multi", "subs": ["M"]}]})",
     ": /materials/0/subs/0: \"M\" refers back"},
    {R"({"materials": [{"name": "M", "kind": "doubleSided", "subs": [null, null, null]}]})",
     ": /materials/0/subs: this material has 2 sub-materials"},
    {R"({"materials": [{"name": "M", "kind": "standard", "shader": "metal",
         "maps": {"specular": {"texture": "checker"}}}]})",
     ": /materials/0/maps/specular: the material's shader has no such channel"},
    {R"({"materials": [{"name": "M", "kind": "standard", "maps": {"diffuse": {"texture": "bitmap"}}}]})",
     ": /materials/0/maps/diffuse: missing \"file\""},
    {R"({"materials": [{"name": "M", "kind": "standard", "shader": "phong"}]})",
     ": /materials/0/shader: unknown shader \"phong\""},
    {R"({"materials": [{"name": "M", "kind": "standard", "diffuse": [1, 0, "red"]}]})",
     ": /materials/0/diffuse/2: is a string, expected a number"},
    {R"({"viewport": {"type": "sideways"}})", ": /viewport/type: unknown viewport type \"sideways\""},
    {R"({"viewport": {"type": "top", "camera": "A"}, "nodes": [{"name": "A"}]})",
     ": /viewport/camera: only a camera view has a camera"},
    {R"({"viewport": {"type": "camera"}})", ": /viewport: a camera view needs \"camera\""},
    {R"({"viewport": {"type": "camera", "camera": "Crate"},
         "nodes": [{"name": "Crate", "object": {"kind": "box", "length": 1, "width": 1, "height": 1}}]})",
     ": /viewport/camera: node \"Crate\" is not a camera"},
    {R"({"viewport": {"type": "camera", "camera": "Empty"}, "nodes": [{"name": "Empty"}]})",
     ": /viewport/camera: node \"Empty\" is not a camera"},
    {R"({"nodes": [{"name": "Cam", "object": {"kind": "camera"}, "target": "Cam"}]})",
     ": /nodes/0/target: a node cannot be its own target"},
};

// A scene is read first, so the check that a refusal leaves it as it was compares against a scene
// that is not empty.
TEST_F(SceneDescription, RefusalsNameTheFileAndThePlaceAndLeaveTheSceneAsItWas) {
    ReadOk(scenesDir + "cube.json");
    std::string before = SceneReport(&ip);
    for (const BadInput& bad : badInputs) {
        std::string path = TempPath("bad.json");
        // Each refusal writes to the same bad.json, so every message must begin with that one
        // path.
        std::string message = ReadText(bad.text, "bad.json");
        // rfind with position 0 only looks for a match at the start, so a result of 0 means the
        // message starts with the path.
        EXPECT_EQ(message.rfind(path, 0), 0u) << message;
        EXPECT_NE(message.find(bad.message), std::string::npos) << bad.text << "\n  gave: " << message;
        // The report text must be identical before and after each refused read, down to every
        // byte.
        EXPECT_EQ(SceneReport(&ip), before) << bad.text;
    }
}

TEST_F(SceneDescription, RefusalsOfMeshFilesNameBothFiles) {
    // The fifth line has a face that points at vertex 9 while the file has only 3.
    std::string obj = WriteTemp("broken.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n");
    std::string message =
        ReadText(R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "file": "broken.obj"}}]})");
    // The messages nest: the description's file and place, then the OBJ file and its place; OBJ
    // indices count from 1, so 3 vertices allow 1 to 3, and there is no shape name, so it shows as
    // "".
    EXPECT_NE(message.find("scene.json: /nodes/0/object/file: " + obj +
                           ": shape \"\", face 2: vertex index 9 is "
                           "outside 1..3"),
              std::string::npos)
        << message;
    message = ReadText(R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "file": ")" + scenesDir +
                       R"(meshes/quads.gltf", "mesh": "Round"}}]})");
    EXPECT_NE(
        message.find("/nodes/0/object/mesh: " + scenesDir + "meshes/quads.gltf has no mesh named \"Round\""),
        std::string::npos)
        << message;
    // One accessor of 3 VEC3 elements with 4-byte float components (componentType 5126) needs 3 x
    // 3 x 4 = 36 bytes, but its buffer view holds 12.
    std::string gltf = WriteTemp("broken.gltf", R"({"asset": {"version": "2.0"}, "meshes": [{"primitives": [
        {"attributes": {"POSITION": 0}}]}], "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3,
        "type": "VEC3"}], "bufferViews": [{"buffer": 0, "byteLength": 12}],
        "buffers": [{"byteLength": 12, "uri": "data:application/octet-stream;base64,AAAAAAAAAAAAAAAA"}]})");
    message = ReadText(R"({"nodes": [{"name": "A", "object": {"kind": "mesh", "file": "broken.gltf"}}]})");
    EXPECT_NE(message.find(gltf + ": accessors[0]: lies outside its buffer view"), std::string::npos)
        << message;
    // None of the three refused reads left a node in the scene.
    EXPECT_EQ(ip.GetRootNode()->NumberOfChildren(), 0);
}

TEST_F(SceneDescription, MissingFileAndUnusedEntriesAreRefusedToo) {
    CStr error;
    std::string missing = TempPath("no-such-scene.json");
    // A missing file is refused with 0 and a message that names only the file.
    EXPECT_EQ(ReadSceneDescription(&ip, missing.c_str(), error), 0);
    EXPECT_EQ(std::string(error.data()), missing + ": cannot be read");
    // Entries that no node uses are still checked.
    EXPECT_NE(
        ReadText(R"({"objects": [{"name": "O", "kind": "box"}]})").find("/objects/0: missing \"length\""),
        std::string::npos);
    EXPECT_NE(ReadText(R"({"materials": [{"name": "M", "kind": "glass"}]})").find("/materials/0/kind"),
              std::string::npos);
}

TEST_F(SceneDescription, NodeTreesDeeperThanTheHostTakesAreRefused) {
    // Builds nodes nested depth deep, each the only child of the one before: N0 holds N1, which
    // holds N2, and so on.
    auto chain = [](int depth) {
        std::string text = R"({"nodes": [)";
        for (int i = 0; i < depth; i++)
            text += R"({"name": "N)" + std::to_string(i) + R"(", "children": [)";
        for (int i = 0; i < depth; i++)
            text += "]}";
        return text + "]}";
    };
    // 512 levels are read.
    EXPECT_EQ(ReadText(chain(512)), "");
    // Clears the 512 accepted nodes so the count of root children below checks only the refused
    // read.
    ip.ResetScene();
    EXPECT_NE(ReadText(chain(513)).find(": nodes nest deeper than 512 levels"), std::string::npos);
    EXPECT_EQ(ip.GetRootNode()->NumberOfChildren(), 0);

    std::string nodes;
    // Node i lists node i + 1 as its only child; the closing {} adds node 513, so indices run from
    // 0 to 513.
    for (int i = 0; i < 513; i++)
        nodes += std::string(i ? "," : "") + R"({"children": [)" + std::to_string(i + 1) + "]}";
    std::string gltf = WriteTemp("deep.gltf", R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}],
        "nodes": [)" + nodes + R"(, {}]})");
    CStr error;
    EXPECT_EQ(ImportGltfScene(&ip, gltf.c_str(), error), 0);
    // Counting node 0 as level 1, node 512 is on level 513, the first past the limit.
    EXPECT_EQ(std::string(error.data()), gltf + ": nodes[512]: lies deeper than 512 levels in the node tree");
}

// Sub-materials nest as deep as nodes can go deep, named one by one or written inline; past the cap the
// description is refused with the place, instead of running the reader out of stack.
TEST_F(SceneDescription, MaterialsNestedDeeperThanTheCapAreRefused) {
    // M0 to M(depth - 1), each a multi material whose only sub is the next by name; the last one
    // has a null sub.
    auto named = [](int depth) {
        std::string text = R"({"materials": [)";
        for (int i = 0; i < depth; i++)
            text += std::string(i ? "," : "") + R"({"name": "M)" + std::to_string(i) +
                    R"(", "kind": "multi", "subs": [)" +
                    (i + 1 < depth ? "\"M" + std::to_string(i + 1) + "\"" : "null") + "]}";
        return text + R"(], "nodes": [{"name": "A", "material": "M0"}]})";
    };
    // One named material M with depth - 1 doubleSided materials written inline inside it, one in
    // the next.
    auto inline_ = [](int depth) {
        std::string text =
            R"({"nodes": [{"name": "A", "material": "M"}], "materials": [{"name": "M", "kind": "multi", "subs": [)";
        for (int i = 1; i < depth; i++)
            text += R"({"kind": "doubleSided", "subs": [)";
        for (int i = 1; i < depth; i++)
            text += "]}";
        return text + "]}]}";
    };
    // 64 levels are read, both by name and inline.
    EXPECT_EQ(ReadText(named(64)), "");
    EXPECT_EQ(ReadText(inline_(64)), "");
    // Clears the accepted scene so the check on root children below sees only the refused reads.
    ip.ResetScene();
    std::string message = ReadText(named(65));
    // With 65 levels the refusal is placed at /materials/64, the 65th entry and the first past the
    // cap.
    EXPECT_NE(message.find(TempPath("scene.json") + ": /materials/64: materials nest deeper than 64 levels"),
              std::string::npos)
        << message;
    // Far past the cap, 3000 levels are refused with the same message.
    EXPECT_NE(ReadText(named(3000)).find(": materials nest deeper than 64 levels"), std::string::npos);
    message = ReadText(inline_(5000));
    // The place repeats "subs/0" once per level and is very long, so only its first 200 characters
    // are shown on failure.
    EXPECT_NE(message.find(": /materials/0/subs/0/subs/0/"), std::string::npos) << message.substr(0, 200);
    EXPECT_NE(message.find(": materials nest deeper than 64 levels"), std::string::npos);
    EXPECT_EQ(ip.GetRootNode()->NumberOfChildren(), 0);
}

TEST_F(SceneDescription, WholeGltfSceneSharesMeshesCamerasAndLightsAndMakesStandardMaterials) {
    ReadOk(scenesDir + "meshes/quads.gltf");
    json r = Report();
    const json& nodes = r["nodes"];
    std::vector<std::string> names;
    // Collects the node names in the order the report lists them.
    for (const json& n : nodes)
        names.push_back(n["name"]);
    EXPECT_EQ(names,
              (std::vector<std::string>{"QuadA", "QuadB", "Split", "Split Camera", "Lamp", "Node #4"}));
    EXPECT_EQ(Entry(nodes, "name", "Split")["parent"], "QuadB");
    EXPECT_EQ(Entry(nodes, "name", "Split Camera")["parent"], "Split");
    // Both quads use one mesh, so they share a single object.
    EXPECT_EQ(Node("QuadA")->GetObjectRef(), Node("QuadB")->GetObjectRef());
    // Two nodes that use one glTF camera share one camera object.
    EXPECT_EQ(Node("Split Camera")->GetObjectRef(), Node("Node #4")->GetObjectRef());
    ExpectNear(Node("Split")->GetNodeTM(0).GetTrans(), 3, 0, 0);
    ExpectNear(Node("Split")->GetNodeTM(0).GetRow(0), 2, 0, 0);

    EXPECT_EQ(Entry(nodes, "name", "QuadA")["material"], "Checked");
    EXPECT_EQ(Entry(nodes, "name", "Split")["material"], "Halves Materials");
    const json& checked = Entry(r["materials"], "name", "Checked");
    EXPECT_EQ(checked["kind"], "standard");
    EXPECT_EQ(checked["diffuse"], json({1.0, 0.5, 0.25}));
    EXPECT_EQ(Entry(checked["maps"], "channel", "diffuse")["state"], 2);
    EXPECT_EQ(Entry(checked["maps"], "channel", "diffuse")["file"], scenesDir + "meshes/checker board.png");
    // A glTF mesh with two primitives becomes a multi material with one sub per primitive, in the
    // primitives' order.
    EXPECT_EQ(Entry(r["materials"], "name", "Halves Materials")["subs"], json({"Checked", "Material #1"}));

    const json& light = Entry(r["lights"], "node", "Lamp");
    EXPECT_EQ(light["type"], "freeSpot");
    EXPECT_EQ(light["multiplier"], 2.0);
    // Hotspot and falloff are full cone angles in degrees, twice the half angles: 2 x 0.25 rad is
    // about 28.65 degrees and 2 x 0.5 rad about 57.30.
    EXPECT_NEAR(double(light["hotspot"]), 2 * 0.25 * 180 / Pi, 1e-3);
    EXPECT_NEAR(double(light["falloff"]), 2 * 0.5 * 180 / Pi, 1e-3);
    // The host fov is horizontal, taken from the half vertical angle 0.25 and an aspect of 2: 2 x
    // atan(tan 0.25 x 2) is about 0.944 rad, about 54.1 degrees.
    EXPECT_NEAR(double(Entry(r["cameras"], "node", "Node #4")["fov"]),
                2 * std::atan(std::tan(0.25) * 2) * 180 / Pi, 1e-3);
}

// glTF is Y-up, the host Z-up: the scene's root turns so that glTF's y is the host's z and its z the
// host's -y, for nodes at every depth and for what they hold.
TEST_F(SceneDescription, GltfScenesTurnFromYUpToTheHostsZUp) {
    std::string gltf = WriteTemp("y-up.gltf", R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "Base", "translation": [1, 2, 3], "children": [1]},
                  {"name": "Top", "translation": [0, 1, 0], "camera": 0}],
        "cameras": [{"type": "perspective", "perspective": {"yfov": 0.5, "znear": 0.1}}]})");
    ReadOk(gltf);
    // glTF's (1, 2, 3) keeps x, its y goes to the host's z and its z to the host's -y, giving (1,
    // -3, 2).
    ExpectNear(Node("Base")->GetNodeTM(0).GetTrans(), 1, -3, 2);
    // Top adds glTF's y of 1 on top of Base, which is one more on the host's z, giving (1, -3, 3).
    ExpectNear(Node("Top")->GetNodeTM(0).GetTrans(), 1, -3, 3);
    // glTF's up (y) is the host's up (z); a camera that looks along glTF's -z looks along the host's +y.
    ExpectNear(Node("Top")->GetNodeTM(0).GetRow(1), 0, 0, 1);
    ExpectNear(Node("Top")->GetNodeTM(0).GetRow(2), 0, -1, 0);
}

// A .glb keeps its images inside: they are written to texture files, which the diffuse bitmaps use.
TEST_F(SceneDescription, GltfImagesInsideTheFileBecomeTextureFiles) {
    // The same box as a binary .glb and as a .gltf with its data written inside.
    for (const char* sample :
         {"BoxTextured-glTF-Binary/BoxTextured.glb", "BoxTextured-glTF-Embedded/BoxTextured.gltf"}) {
        // Marks each failure with the sample it came from.
        SCOPED_TRACE(sample);
        const std::string path = assimpGltf + sample;
        // GTEST_SKIP ends the whole test, so a missing second sample skips it even after the first
        // has passed.
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << path << " is missing (Debian package assimp-testmodels)";
        Interface host;
        CStr error;
        ASSERT_EQ(ReadSceneInput(&host, path.c_str(), error), 1) << error.data();
        json r = json::parse(SceneReport(&host));
        int bitmaps = 0;
        for (const json& m : r["materials"]) {
            if (m["kind"] != "standard")
                continue;
            const json& diffuse = Entry(m["maps"], "channel", "diffuse");
            ASSERT_EQ(diffuse["texture"], "bitmap") << m.dump();
            EXPECT_EQ(diffuse["state"], 2);
            const std::string file = diffuse["file"];
            // The written file must be a real picture, not just a name.
            std::ifstream picture(file, std::ios::binary);
            char signature[8] = {};
            picture.read(signature, 8);
            // A PNG file starts with one byte and then the letters PNG, so bytes 1 to 3 are
            // compared.
            EXPECT_EQ(std::string(signature + 1, 3), "PNG") << file;
            ++bitmaps;
        }
        // Each sample has exactly one standard material with a diffuse bitmap.
        EXPECT_EQ(bitmaps, 1);
    }
}

TEST_F(SceneDescription, GltfSampleWithSharedMeshesLoadsThemAsInstances) {
    // 2CylinderEngine (Khronos glTF sample models, via Debian's assimp-testmodels): 82 nodes, 29 meshes,
    // one of them used by 20 nodes.
    std::string sample = assimpGltf + "2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << sample << " is missing (Debian package assimp-testmodels)";
    ReadOk(sample);
    json r = Report();
    // Counts how many nodes use each geometry object, by the object's ID in the report.
    std::map<int, int> nodesPerObject;
    int meshNodes = 0;
    for (const json& n : r["nodes"])
        if (!n["object"].is_null() && n["object"]["kind"] == "geometry") {
            ++nodesPerObject[n["object"]["id"]];
            ++meshNodes;
            EXPECT_GT(n["mesh"]["faces"], 0) << n["name"];
        }
    // 29 distinct objects for 29 meshes means each glTF mesh became one object, whatever number of
    // nodes use it.
    EXPECT_EQ(nodesPerObject.size(), 29u);
    int largest = 0;
    for (auto& [id, count] : nodesPerObject)
        largest = std::max(largest, count);
    // The most shared object is used by 20 nodes.
    EXPECT_EQ(largest, 20);
    // More geometry nodes than objects means that some nodes share one object.
    EXPECT_GT(meshNodes, 29);
    EXPECT_EQ(r["cameras"].size(), 1u);
}

TEST_F(SceneDescription, GltfSampleWithTexturesGivesDiffuseBitmaps) {
    std::string sample = assimpGltf + "textureTransform/TextureTransformTest.gltf";
    if (!std::filesystem::exists(sample))
        GTEST_SKIP() << sample << " is missing (Debian package assimp-testmodels)";
    ReadOk(sample);
    json r = Report();
    int bitmaps = 0;
    for (const json& m : r["materials"])
        if (m["kind"] == "standard") {
            const json& diffuse = Entry(m["maps"], "channel", "diffuse");
            if (diffuse["texture"] == "bitmap") {
                ++bitmaps;
                // Each bitmap file lies in the sample's own folder.
                EXPECT_EQ(std::string(diffuse["file"]).rfind(assimpGltf + "textureTransform/", 0), 0u);
            }
        }
    EXPECT_GT(bitmaps, 0);
    std::map<int, int> nodesPerObject;
    for (const json& n : r["nodes"])
        if (!n["object"].is_null())
            ++nodesPerObject[n["object"]["id"]];
    // Exactly one object is shared by three nodes.
    EXPECT_EQ(
        std::count_if(nodesPerObject.begin(), nodesPerObject.end(), [](auto& e) { return e.second == 3; }),
        1);
}

TEST_F(SceneDescription, GltfFilesThatCannotBeASceneAreRefused) {
    // Node 0 lists node 1 as a child and node 1 lists node 0, a loop.
    std::string cyclic = WriteTemp("cyclic.gltf", R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}],
        "nodes": [{"name": "A", "children": [1]}, {"name": "B", "children": [0]}]})");
    CStr error;
    EXPECT_EQ(ImportGltfScene(&ip, cyclic.c_str(), error), 0);
    EXPECT_EQ(std::string(error.data()),
              cyclic + ": nodes[0]: is reached twice: a node has one parent and no node is its own ancestor");
    // A .glb that holds only text must be refused with a message that begins with its path.
    std::string notGltf = WriteTemp("text.glb", "this is not a binary glTF file");
    EXPECT_EQ(ImportGltfScene(&ip, notGltf.c_str(), error), 0);
    EXPECT_EQ(std::string(error.data()).rfind(notGltf + ": ", 0), 0u);
    // None of the refused glTF files left a node in the scene.
    EXPECT_EQ(ip.GetRootNode()->NumberOfChildren(), 0);
}

// Files that break the schema's types are refused at the place of the first wrong property, before any
// reader makes something of them (an object of primitives would become an empty mesh).
TEST_F(SceneDescription, GltfWithPropertiesOfTheWrongTypeOrIndicesOutOfRangeIsRefused) {
    // These samples break the glTF schema's types; each message names the file and the first wrong
    // property.
    const std::string wrong = assimpGltf + "wrongTypes/";
    const std::pair<std::string, std::string> samples[] = {
        {"badArray.gltf", ": meshes[0].primitives: is an object, expected an array"},
        {"badExtension.gltf",
         ": materials[0].pbrMetallicRoughness.baseColorTexture.extensions.KHR_texture_transform: is a "
         "string, "
         "expected an object"},
        {"badNumber.gltf", ": materials[0].normalTexture.scale: is a string, expected a number"},
        {"badObject.gltf", ": materials[0].pbrMetallicRoughness: is an array, expected an object"},
        {"badString.gltf", ": scenes[0].name: is a number, expected a string"},
        {"badUint.gltf",
         ": materials[0].pbrMetallicRoughness.baseColorTexture.index: is a number, expected an "
         "integer of 0 or more"},
    };
    CStr error;
    for (const auto& [file, message] : samples) {
        EXPECT_EQ(ImportGltfScene(&ip, (wrong + file).c_str(), error), 0) << file;
        EXPECT_EQ(std::string(error.data()), wrong + file + message);
    }
    const std::string head = R"({"asset": {"version": "2.0"}, )";
    // Each text is completed by head into a document with an asset version.
    const std::pair<std::string, std::string> documents[] = {
        {R"("scene": "hello", "scenes": [{"nodes": []}]})",
         "scene: is a string, expected an integer of 0 or more"},
        {R"("scene": 0})", "scene: refers to scene 0, but the file has 0 scenes"},
        {R"("scene": 2, "scenes": [{}, {}]})", "scene: refers to scene 2, but the file has 2 scenes"},
        {R"("nodes": [{"matrix": [1, 0, 0]}]})", "nodes[0].matrix: has 3 elements, expected 16"},
        {R"("nodes": [{"children": [1.5]}, {}]})",
         "nodes[0].children[0]: is a number, expected an integer of 0 or more"},
        {R"("nodes": [{"mesh": 0}], "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
            "accessors": [{"componentType": 5126, "count": 30000000, "type": "VEC3"}]})",
         "accessors[0]: has 30000000 elements without a buffer view, more than the file's buffers could "
         "hold"},
    };
    for (const auto& [text, message] : documents) {
        // Every document overwrites the same wrong.gltf, so each message is checked right after
        // its own read.
        const std::string path = WriteTemp("wrong.gltf", head + text);
        EXPECT_EQ(ImportGltfScene(&ip, path.c_str(), error), 0) << text;
        EXPECT_EQ(std::string(error.data()), path + ": " + message);
    }
    EXPECT_EQ(ip.GetRootNode()->NumberOfChildren(), 0);
    // The same accessor within what its buffer holds is read, as zeros.
    const std::string zeros = WriteTemp("zeros.gltf", head + R"("nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "accessors": [{"componentType": 5126, "count": 3, "type": "VEC3"}],
        "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,)" +
                                                          std::string(48, 'A') + R"("}]})");
    EXPECT_EQ(ImportGltfScene(&ip, zeros.c_str(), error), 1) << error.data();
}

TEST_F(SceneDescription, ReportOfASmallSceneHasAStableText) {
    // The viewport type is given as a number, 3, and the report names it as "bottom".
    ASSERT_EQ(ReadText(R"({"time": 10, "background": [0.5, 0.25, 0.125],
        "nodes": [{"name": "Tri", "position": [1, 2, 3], "flags": ["selected"],
                   "object": {"kind": "mesh", "verts": [[0, 0, 0], [1, 0, 0], [0, 1, 0]], "faces": [[0, 1, 2]],
                              "uvs": {"verts": [[0, 0], [1, 0], [0, 1]], "faces": [[0, 1, 2]]}}}],
        "viewport": {"type": 3, "fov": 30, "orthoScale": 50}})"),
              "");
    // The whole report is compared as text, so the key order, number format and indentation are
    // all checked.
    EXPECT_EQ(SceneReport(&ip), R"({
  "time": 10,
  "background": [0.5, 0.25, 0.125],
  "ambient": [0.0, 0.0, 0.0],
  "nodes": [
    {
      "name": "Tri",
      "parent": null,
      "flags": ["selected"],
      "transform": [
        [1.0, 0.0, 0.0],
        [0.0, 1.0, 0.0],
        [0.0, 0.0, 1.0],
        [1.0, 2.0, 3.0]
      ],
      "offset": [
        [1.0, 0.0, 0.0],
        [0.0, 1.0, 0.0],
        [0.0, 0.0, 1.0],
        [0.0, 0.0, 0.0]
      ],
      "target": null,
      "material": null,
      "object": {
        "id": 0,
        "kind": "geometry",
        "class": "Editable Mesh",
        "classId": ["0x00000009", "0x00000000"],
        "superClass": "0x00000010",
        "renderable": true
      },
      "modifiers": [],
      "mesh": {
        "verts": 3,
        "faces": 1,
        "channel1": {
          "verts": 3,
          "faces": 1,
          "min": [0.0, 0.0, 0.0],
          "max": [1.0, 1.0, 0.0],
          "checksum": "0x2E632646"
        }
      }
    }
  ],
  "materials": [],
  "lights": [],
  "cameras": [],
  "viewport": {
    "type": "bottom",
    "affineTM": [
      [1.0, 0.0, 0.0],
      [0.0, 1.0, 0.0],
      [0.0, 0.0, 1.0],
      [0.0, 0.0, 0.0]
    ],
    "fov": 30.0,
    "orthoScale": 50.0,
    "camera": null
  },
  "sceneObjects": []
}
)");
}

// The test modifier under a name of its own, to tell the stack's order.
class TopModifier : public TestModifier {
  public:
    using TestModifier::TestModifier;
    // A class name of its own lets the report show which of the two modifiers lies on top.
    void GetClassName(CStr& s) override { s = "Top Modifier"; }
};

TEST_F(SceneDescription, ReportListsTheModifierStackTopmostFirstAndTheEvaluatedMesh) {
    ASSERT_EQ(ReadText(R"({"nodes": [{"name": "Box", "object": {"kind": "box", "length": 2, "width": 2,
        "height": 2}}]})"),
              "");
    INode* node = Node("Box");
    // Wraps the box in a derived object so modifiers can be stacked on it.
    IDerivedObject* derived = CreateDerivedObject(node->GetObjectRef());
    node->SetObjectRef(derived);
    derived->AddModifier(new TestModifier("bottom"));
    // Added second, so it lies above "bottom".
    derived->AddModifier(new TopModifier("top"));
    // Clears the log so it holds only the calls made while the report evaluates the node.
    ModifierLog().clear();
    json n = Report()["nodes"][0];
    // The stack is listed from the top down, the reverse of the order the modifiers were added.
    EXPECT_EQ(n["modifiers"], json({"Top Modifier", "Test Modifier"}));
    EXPECT_EQ(n["object"]["class"], "Box"); // the base object below the stack
    // The evaluated box has 8 vertices, one for each corner.
    EXPECT_EQ(n["mesh"]["verts"], 8);
    // The log shows the modifiers applied from the bottom up, each one given an Editable Mesh to
    // change.
    EXPECT_EQ(ModifierLog(), (std::vector<std::string>{"bottom Editable Mesh", "top Editable Mesh"}));
}

} // namespace
