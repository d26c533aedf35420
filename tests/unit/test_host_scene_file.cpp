// The host's scene file: a scene with plug-in classes saved and loaded by a fresh interface, and
// the refusal of files that are foreign, newer, damaged or need a class that no module offers.
#include "host_test_classes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {
using Bytes = std::vector<char>;

// A scratch folder under the system temp directory, created on demand, so each test can write
// files by name.
std::string TempPath(const std::string& name) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qhost-scene-file-tests";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// Reads the whole file as raw bytes; a file that cannot be opened gives an empty vector.
Bytes ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    // Binary mode, so the bytes reach the file unchanged.
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

Matrix3 Translation(float x, float y, float z) {
    Matrix3 m;
    m.SetTrans(Point3(x, y, z));
    return m;
}

// An object whose Load tries to read more than its data and to leave it.
class GreedyObject : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7e570003, 3); }
    // Writes one chunk of 8 bytes, then opens a second chunk and returns without closing it; the
    // host has to end that chunk once the save returns.
    IOResult Save(ISave* isave) override {
        ULONG n;
        isave->BeginChunk(1);
        isave->Write("12345678", 8, &n);
        isave->EndChunk();
        isave->BeginChunk(2); // left open: the host closes it
        return IO_OK;
    }
    // Asks for 4096 bytes, far more than it saved, and then closes a chunk; both results are kept
    // in fields so the test can see what the loader allowed.
    IOResult Load(ILoad* iload) override {
        char buffer[4096];
        readResult = iload->Read(buffer, sizeof(buffer), &got);
        closeResult = iload->CloseChunk();
        return IO_OK;
    }
    // Number of bytes the read actually delivered.
    ULONG got = 0;
    IOResult readResult = IO_OK, closeResult = IO_OK;
};

class GreedyDesc : public ClassDesc {
  public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return new GreedyObject; }
    const char* ClassName() override { return "Greedy"; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    // These IDs must match GreedyObject's, or a saved GreedyObject could not be recreated on load.
    Class_ID ClassID() override { return Class_ID(0x7e570003, 3); }
    const char* Category() override { return "Tests"; }
} greedyDesc;

// Every interface that loads the test scene needs these three classes; without them the load is
// refused at the first unknown class.
void RegisterTestClasses(Interface& ip) {
    ip.RegisterClassDesc(TestModifierDesc());
    ip.RegisterClassDesc(TestSceneObjectDesc());
    ip.RegisterClassDesc(&greedyDesc);
}

// Like the helper in the scene suite, but it also sets the node's object reference.
INode* AddNode(Interface& ip, const char* name, Object* obj, INode* parent = nullptr) {
    INode* node = new INode(name);
    (parent ? parent : ip.GetRootNode())->AttachChild(node);
    node->SetObjectRef(obj);
    return node;
}

// Depth-first search by name starting at node; returns the first match in child order, or null.
INode* FindNode(INode* node, const char* name) {
    if (std::string(node->GetName()) == name)
        return node;
    for (int i = 0; i < node->NumberOfChildren(); i++)
        if (INode* found = FindNode(node->GetChildNode(i), name))
            return found;
    return nullptr;
}

// A scene with every kind of node state, a modifier stack with local data, materials of several
// kinds and a scene-level plug-in object.
void BuildScene(Interface& ip) {
    // Values other than the defaults, so the load test can prove that they came from the file.
    ip.SetTime(320);
    ip.SetBackGround(0, Point3(0.1f, 0.2f, 0.3f));
    ip.SetAmbient(0, Point3(0.05f, 0.05f, 0.05f));

    IDerivedObject* stack = CreateDerivedObject(NewBoxObject(10.0f, 20.0f, 30.0f));
    Matrix3 tm = Translation(1.0f, 2.0f, 3.0f);
    Box3 box(Point3(-1.0f, -1.0f, -1.0f), Point3(1.0f, 1.0f, 1.0f));
    TestLocalData ld(4);
    // The lift modifier gets a context holding a TM, a box and local data with value 4; the load
    // test checks all three.
    stack->AddModifier(new TestModifier("lift", Point3(0.0f, 0.0f, 5.0f)), new ModContext(&tm, &box, &ld));
    TestModifier* off = new TestModifier("off", Point3(100.0f, 0.0f, 0.0f));
    // A disabled modifier, to check that the enabled state survives the round trip.
    off->DisableMod();
    // As the load test reads the stack, the modifier added last comes first: off at index 0, lift
    // at 1.
    stack->AddModifier(off);
    INode* box01 = AddNode(ip, "Box01", stack);
    box01->SetNodeTM(0, Translation(5.0f, 0.0f, 0.0f));
    box01->Select(TRUE);
    // Box02 is Box01's child and references the same derived object, so the two are instances of
    // one stack.
    INode* box02 = AddNode(ip, "Box02", stack, box01);
    box02->SetObjOffset(Translation(0.0f, 0.0f, 1.0f));

    StdMat2* metal = NewDefaultStdMat();
    metal->SetName("Metal Paint");
    metal->SetShading(SHADE_METAL);
    metal->SetDiffuse(Color(0.9f, 0.1f, 0.1f), 0);
    metal->GetShader()->SetGlossiness(0.6f, 0);
    BitmapTex* bitmap = NewDefaultBitmapTex();
    bitmap->SetMapName("paint.png");
    bitmap->SetName("Map #1");
    metal->SetSubTexmap(metal->StdIDToChannel(ID_DP), bitmap);
    // The map is assigned but switched off, with an amount of 0.5; the load test reads back the
    // map state and the amount.
    metal->EnableMap(metal->StdIDToChannel(ID_DP), FALSE);
    metal->SetTexmapAmt(metal->StdIDToChannel(ID_DP), 0.5f, 0);
    box01->SetMtl(metal);

    TriObject* tri = CreateNewTriObject();
    Mesh& mesh = tri->GetMesh();
    mesh.setNumVerts(3);
    mesh.setNumFaces(1);
    mesh.verts[1] = Point3(1.0f, 0.0f, 0.0f);
    mesh.verts[2] = Point3(0.0f, 1.0f, 0.0f);
    mesh.faces[0].setVerts(0, 1, 2);
    // Material ID 1 and texture vertex 2 are the values the load test reads back.
    mesh.faces[0].setMatID(1);
    mesh.setNumTVerts(3);
    mesh.tVerts[2] = UVVert(0.0f, 1.0f, 0.0f);
    mesh.tvFace[0].setTVerts(0, 1, 2);
    INode* group = AddNode(ip, "Group01", NewDummyObject());
    group->SetGroupHead(TRUE);
    INode* tri01 = AddNode(ip, "Tri01", tri, group);
    tri01->SetGroupMember(TRUE);
    tri01->Hide(TRUE);
    tri01->Freeze(TRUE);
    Mtl* multi = NewMultiMtl(3);
    // metal is also Box01's material, so the file has to restore one material with two holders;
    // sub-material 1 stays empty.
    multi->SetSubMtl(0, metal);
    multi->SetSubMtl(2, NewBlendMtl());
    tri01->SetMtl(multi);

    GenLight* spot = NewDefaultLight(TSPOT_LIGHT);
    spot->coneShape = RECT_LIGHT;
    spot->hotspot = 12.0f;
    INode* light = AddNode(ip, "Spot01", spot);
    INode* camera = AddNode(ip, "Camera01", NewDefaultCamera(TRUE));
    INode* target = AddNode(ip, "Camera01.Target", NewTargetObject());
    light->SetTarget(target);
    // The light and the camera share one target node.
    camera->SetTarget(target);

    TestSceneObject* state = new TestSceneObject;
    state->text = "painted twice";
    // A scene-level object that the interface holds outside the node tree.
    ip.AddSceneObject(state);
}

class HostSceneFile : public ::testing::Test {
  protected:
    // Each test registers the test classes in its own ip before it builds anything.
    void SetUp() override {
        RegisterTestClasses(ip);
        // The file is named after the test, so no two tests share a scene file.
        path =
            TempPath(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".qhs");
    }

    // Saves the built scene and returns the file's bytes.
    Bytes SaveBuiltScene() {
        BuildScene(ip);
        CStr error;
        // Success is 1 together with an empty error string.
        EXPECT_EQ(SaveSceneFile(&ip, path.c_str(), error), 1) << error.data();
        EXPECT_STREQ(error.data(), "");
        return ReadBytes(path);
    }

    // Loads bytes into a fresh interface that already holds a node; returns the error (empty when
    // loaded) and checks that a refused file leaves the scene as it was.
    std::string LoadBytes(const Bytes& bytes, bool withTestClasses = true) {
        // Written to path + ".bad", which is the name that Quoted() puts in the expected messages.
        WriteBytes(path + ".bad", bytes);
        // Constructing fresh makes it the core interface during the load; when it is destroyed on
        // return, ip is current again.
        Interface fresh;
        if (withTestClasses)
            RegisterTestClasses(fresh);
        // A node that is already present, so a refused load can be seen to leave the scene
        // untouched.
        AddNode(fresh, "Before", NewBoxObject(1.0f, 1.0f, 1.0f));
        CStr error;
        int loaded = LoadSceneFile(&fresh, (path + ".bad").c_str(), error);
        // A result of 1 and an empty message must go together, as must 0 and a non-empty one.
        EXPECT_EQ(loaded == 1, error.Length() == 0) << error.data();
        if (!loaded) {
            EXPECT_EQ(fresh.GetRootNode()->NumberOfChildren(), 1);
            EXPECT_STREQ(fresh.GetRootNode()->GetChildNode(0)->GetName(), "Before");
        }
        return error.data();
    }

    std::string Quoted() const { return "\"" + path + ".bad\""; }

    // Where the floats lie in a saved file, or npos when they are not there.
    static size_t OffsetOf(const Bytes& file, const std::vector<float>& values) {
        // The floats' bytes in memory order; std::search returns the first place where they occur
        // in the file.
        Bytes record(values.size() * sizeof(float));
        std::memcpy(record.data(), values.data(), record.size());
        auto it = std::search(file.begin(), file.end(), record.begin(), record.end());
        return it == file.end() ? std::string::npos : size_t(it - file.begin());
    }

    // A float of the file changed to another value: the file loads, or is refused as damaged.
    struct FloatChange {
        // Byte offset of the float within the file.
        size_t at;
        float value;
        // Whether the load should succeed with this value.
        bool loads;
    };
    void ExpectLoadsOnlyWhereAllowed(const Bytes& good, const std::vector<FloatChange>& changes) {
        const std::string damaged = "The scene file " + Quoted() + " is damaged or incomplete.";
        for (const FloatChange& c : changes) {
            SCOPED_TRACE(::testing::Message() << "offset " << c.at << " value " << c.value);
            Bytes changed = good;
            // Overwrites exactly the 4 bytes of one float and leaves the rest of the file as
            // saved.
            std::memcpy(&changed[c.at], &c.value, 4);
            // Each change is tried on its own, on a fresh copy of the good bytes.
            EXPECT_EQ(LoadBytes(changed), c.loads ? "" : damaged);
        }
    }

    Interface ip;
    std::string path;
};
} // namespace

TEST_F(HostSceneFile, SceneSurvivesSaveAndLoadInAFreshInterface) {
    Bytes saved = SaveBuiltScene();
    // The evaluated mesh and Box02's transform are taken from the original scene before any load,
    // to compare with the loaded scene.
    Mesh original =
        static_cast<TriObject*>(FindNode(ip.GetRootNode(), "Box01")->EvalWorldState(0).obj)->GetMesh();
    Matrix3 box02TM = FindNode(ip.GetRootNode(), "Box02")->GetObjTMAfterWSM(0);

    Interface fresh;
    // The classes are registered before the load; without them the file is refused.
    RegisterTestClasses(fresh);
    CStr error;
    ASSERT_EQ(LoadSceneFile(&fresh, path.c_str(), error), 1) << error.data();
    EXPECT_EQ(fresh.GetTime(), 320);
    Interval valid;
    EXPECT_EQ(fresh.GetBackGround(0, valid), Point3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(fresh.GetAmbient(0, valid), Point3(0.05f, 0.05f, 0.05f));

    INode* root = fresh.GetRootNode();
    // Box02 sits under Box01 and Tri01 under Group01, so the root holds five nodes: Box01,
    // Group01, Spot01, Camera01 and its target.
    ASSERT_EQ(root->NumberOfChildren(), 5);
    INode* box01 = FindNode(root, "Box01");
    INode* box02 = FindNode(root, "Box02");
    ASSERT_TRUE(box01 && box02);
    EXPECT_EQ(box02->GetParentNode(), box01);
    EXPECT_TRUE(box01->Selected());
    EXPECT_EQ(box01->GetNodeTM(0).GetTrans(), Point3(5.0f, 0.0f, 0.0f));
    EXPECT_TRUE(box02->GetObjTMAfterWSM(0) == box02TM);
    // Instances still share one derived object; its stack and contexts came back.
    ASSERT_EQ(box01->GetObjectRef(), box02->GetObjectRef());
    IDerivedObject* stack = static_cast<IDerivedObject*>(box01->GetObjectRef());
    ASSERT_EQ(stack->SuperClassID(), SClass_ID(GEN_DERIVOB_CLASS_ID));
    ASSERT_EQ(stack->NumModifiers(), 2);
    // The disabled modifier, added last, is at index 0.
    TestModifier* off = static_cast<TestModifier*>(stack->GetModifier(0));
    TestModifier* lift = static_cast<TestModifier*>(stack->GetModifier(1));
    EXPECT_EQ(off->tag, "off");
    EXPECT_FALSE(off->IsEnabled());
    EXPECT_EQ(lift->tag, "lift");
    ModContext* mc = stack->GetModContext(1);
    ASSERT_TRUE(mc->tm && mc->box && mc->localData);
    EXPECT_EQ(mc->tm->GetTrans(), Point3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(mc->box->pmax, Point3(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(static_cast<TestLocalData*>(mc->localData)->value, 4);
    // The disabled modifier was added without a context, so its context has no local data.
    EXPECT_EQ(stack->GetModContext(0)->localData, nullptr);
    // The loaded stack must evaluate to the same vertices as before, which shows that the
    // modifiers and their contexts act as they did.
    Mesh& evaluated = static_cast<TriObject*>(box01->EvalWorldState(0).obj)->GetMesh();
    ASSERT_EQ(evaluated.numVerts, original.numVerts);
    for (int i = 0; i < evaluated.numVerts; i++)
        EXPECT_EQ(evaluated.verts[i], original.verts[i]);

    StdMat2* metal = static_cast<StdMat2*>(box01->GetMtl());
    EXPECT_STREQ(metal->GetName().data(), "Metal Paint");
    EXPECT_EQ(metal->GetShader()->ClassID(), Class_ID(METAL_SHADER_CLASS_ID, 0));
    EXPECT_EQ(metal->GetShader()->GetGlossiness(0), 0.6f);
    EXPECT_EQ(metal->GetDiffuse(0), Color(0.9f, 0.1f, 0.1f));
    int dp = metal->StdIDToChannel(ID_DP);
    EXPECT_EQ(metal->GetMapState(dp), 1);
    EXPECT_EQ(metal->GetTexmapAmt(dp, 0), 0.5f);
    BitmapTex* bitmap = static_cast<BitmapTex*>(metal->GetSubTexmap(dp));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_STREQ(bitmap->GetMapName(), "paint.png");
    EXPECT_STREQ(bitmap->GetName().data(), "Map #1");

    INode* tri01 = FindNode(root, "Tri01");
    EXPECT_TRUE(FindNode(root, "Group01")->IsGroupHead());
    EXPECT_TRUE(tri01->IsGroupMember());
    EXPECT_TRUE(tri01->IsHidden());
    EXPECT_TRUE(tri01->IsFrozen());
    Mesh& mesh = static_cast<TriObject*>(tri01->GetObjectRef())->GetMesh();
    EXPECT_EQ(mesh.numFaces, 1);
    EXPECT_EQ(mesh.faces[0].getMatID(), 1);
    EXPECT_EQ(mesh.tVerts[2], UVVert(0.0f, 1.0f, 0.0f));
    Mtl* multi = tri01->GetMtl();
    EXPECT_EQ(multi->ClassID(), Class_ID(MULTI_CLASS_ID, 0));
    ASSERT_EQ(multi->NumSubMtls(), 3);
    EXPECT_EQ(multi->GetSubMtl(0), metal); // one material, two holders
    EXPECT_EQ(multi->GetSubMtl(1), nullptr);
    EXPECT_EQ(multi->GetSubMtl(2)->ClassID(), Class_ID(BLEND_CLASS_ID, 0));

    INode* target = FindNode(root, "Camera01.Target");
    EXPECT_EQ(FindNode(root, "Camera01")->GetTarget(), target);
    EXPECT_EQ(FindNode(root, "Spot01")->GetTarget(), target);
    EXPECT_TRUE(target->IsTarget());
    GenLight* spot = static_cast<GenLight*>(FindNode(root, "Spot01")->GetObjectRef());
    EXPECT_EQ(spot->Type(), TSPOT_LIGHT);
    EXPECT_EQ(spot->coneShape, RECT_LIGHT);
    EXPECT_EQ(spot->hotspot, 12.0f);
    EXPECT_TRUE(static_cast<GenCamera*>(FindNode(root, "Camera01")->GetObjectRef())->targeted);

    ASSERT_EQ(fresh.NumSceneObjects(), 1);
    EXPECT_EQ(static_cast<TestSceneObject*>(fresh.GetSceneObject(0))->text, "painted twice");

    // Saving the loaded scene gives the same file again.
    std::string again = path + ".again";
    // Byte-for-byte equal to the first file, so the round trip loses and reorders nothing.
    ASSERT_EQ(SaveSceneFile(&fresh, again.c_str(), error), 1) << error.data();
    EXPECT_EQ(ReadBytes(again), saved);
}

TEST_F(HostSceneFile, LoadingReplacesTheSceneAndKeepsObjectsInsideTheirData) {
    GreedyObject* greedy = new GreedyObject;
    // A scene object that saves an unclosed chunk and reads past its data on load.
    ip.AddSceneObject(greedy);
    AddNode(ip, "Box", NewBoxObject(1.0f, 1.0f, 1.0f));
    CStr error;
    ASSERT_EQ(SaveSceneFile(&ip, path.c_str(), error), 1) << error.data();
    // Added after the save; the load must discard it, because a load replaces the scene.
    AddNode(ip, "Unsaved", NewBoxObject(1.0f, 1.0f, 1.0f));
    ASSERT_EQ(LoadSceneFile(&ip, path.c_str(), error), 1) << error.data();
    ASSERT_EQ(ip.GetRootNode()->NumberOfChildren(), 1);
    EXPECT_STREQ(ip.GetRootNode()->GetChildNode(0)->GetName(), "Box");
    ASSERT_EQ(ip.NumSceneObjects(), 1);
    GreedyObject* loaded = static_cast<GreedyObject*>(ip.GetSceneObject(0));
    // The load makes a new object from the file rather than reusing the one that was in the scene.
    EXPECT_NE(loaded, greedy);
    // Its data: the 14-byte chunk it wrote and the empty one the host closed for it.
    EXPECT_EQ(loaded->got, 14u + 6u);
    // The short read reports IO_ERROR, and the test expects the close to report IO_ERROR too;
    // either way the object stays within its own data.
    EXPECT_EQ(loaded->readResult, IO_ERROR);
    EXPECT_EQ(loaded->closeResult, IO_ERROR);
}

TEST_F(HostSceneFile, BadFilesAreRefusedWithAMessageAndTheSceneKept) {
    Bytes good = SaveBuiltScene();
    ASSERT_GT(good.size(), 100u);
    const std::string damaged = "The scene file " + Quoted() + " is damaged or incomplete.";

    Bytes newer = good;
    // Byte 8 is the scene format number, which the messages give as 1 for this host; 2 claims a
    // newer format.
    newer[8] = 2;
    Bytes hugeChunk = good;
    // The first chunk starts at byte 12; its four size bytes, 14 to 17, are set to 0x7f each, a
    // size larger than the file.
    hugeChunk[12 + 2] = hugeChunk[12 + 3] = hugeChunk[12 + 4] = hugeChunk[12 + 5] = char(0x7f);
    Bytes tinyChunk = good;
    // A size of 3 is smaller than the chunk's own 6-byte header.
    tinyChunk[12 + 2] = 3;
    tinyChunk[12 + 3] = tinyChunk[12 + 4] = tinyChunk[12 + 5] = 0;
    Bytes zeroVersion = good;
    // Format 0 is refused as damage, not as a newer format.
    zeroVersion[8] = 0;
    struct Case {
        const char* what;
        Bytes bytes;
        std::string message;
    } cases[] = {
        {"truncated", Bytes(good.begin(), good.begin() + good.size() / 2), damaged},
        {"header only in part", Bytes(good.begin(), good.begin() + 10), damaged},
        {"empty", Bytes(), Quoted() + " is not a scene file of this host."},
        {"foreign", Bytes{'P', 'K', 3, 4, 20, 0, 0, 0, 8, 0, 0, 0, 0, 0},
         Quoted() + " is not a scene file of this host."},
        {"newer", newer,
         "The scene file " + Quoted() +
             " was saved by a newer version of the host (scene format 2); this host reads "
             "scene format 1."},
        {"version 0", zeroVersion, damaged},
        {"chunk larger than the file", hugeChunk, damaged},
        {"chunk smaller than its header", tinyChunk, damaged},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case must fail with this exact message, and LoadBytes checks that the fresh scene
        // still holds its one node.
        EXPECT_EQ(LoadBytes(c.bytes), c.message);
    }
    // Without the test classes, the loader names the first unknown class it meets, with its class
    // ID and super class in hex.
    EXPECT_EQ(LoadBytes(good, false),
              "The scene file " + Quoted() +
                  " contains an object of class \"Test Modifier\" (Class_ID(0x7e570001, "
                  "0x1), super class 0x810) that no loaded module offers.");
    CStr error;
    // A file that does not exist fails with 0 and a message that quotes the path exactly as given.
    EXPECT_EQ(LoadSceneFile(&ip, (path + ".missing").c_str(), error), 0);
    EXPECT_EQ(std::string(error.data()), "Cannot open the scene file \"" + path + ".missing\".");
}

// Parameters of primitives come from the file as floats: each must be finite and within what the host
// builds (a sphere of 2,000 segments, a plane of 1,000 x 1,000), or the file is refused.
TEST_F(HostSceneFile, PrimitiveParametersOutsideTheirLimitsAreRefused) {
    AddNode(ip, "Sphere", NewSphereObject(25.0f, 16));
    AddNode(ip, "Plane", NewPlaneObject(10.0f, 20.0f, 4, 4));
    CStr error;
    ASSERT_EQ(SaveSceneFile(&ip, path.c_str(), error), 1) << error.data();
    const Bytes good = ReadBytes(path);
    // The records begin with the values passed to the constructors: radius 25 and 16 segments for
    // the sphere, 10 by 20 with 4 by 4 segments for the plane.
    const size_t sphere = OffsetOf(good, {25.0f, 16.0f, 0.0f, 0.0f}),
                 plane = OffsetOf(good, {10.0f, 20.0f, 4.0f, 4.0f});
    ASSERT_NE(sphere, std::string::npos);
    ASSERT_NE(plane, std::string::npos);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // Sphere segments: 2000 loads, 2001 does not; negative counts and radii that are NaN, infinite
    // or 1e8 are refused, and the float at +8, saved as 0, may not become 1. Plane: 1000 segments
    // load, 20000 do not, and a finite size of -1e7 still loads.
    ExpectLoadsOnlyWhereAllowed(good, {
                                          {sphere + 4, 2000.0f, true},
                                          {sphere + 4, 2001.0f, false},
                                          {sphere + 4, 100000.0f, false},
                                          {sphere + 4, 2.7e23f, false},
                                          {sphere + 4, -1.0f, false},
                                          {sphere, nan, false},
                                          {sphere, -inf, false},
                                          {sphere, 1e8f, false},
                                          {sphere + 8, 1.0f, false},
                                          {plane + 8, 1000.0f, true},
                                          {plane + 12, 20000.0f, false},
                                          {plane + 8, -2.7e23f, false},
                                          {plane + 4, -1e7f, true},
                                      });
}

// The scene's background and ambient colours must be numbers, as primitive parameters must: a file
// with a colour that is not is refused, and the scene stays as it was.
TEST_F(HostSceneFile, ColoursOfTheSceneThatAreNotNumbersAreRefused) {
    ip.SetBackGround(0, Point3(0.125f, 0.25f, 0.375f));
    ip.SetAmbient(0, Point3(0.5f, 0.625f, 0.75f));
    AddNode(ip, "Box", NewBoxObject(1.0f, 1.0f, 1.0f));
    CStr error;
    ASSERT_EQ(SaveSceneFile(&ip, path.c_str(), error), 1) << error.data();
    const Bytes good = ReadBytes(path);
    // Background and ambient are saved back to back, three floats each, so ambient starts 12 bytes
    // after background.
    const size_t background = OffsetOf(good, {0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f}),
                 ambient = background + 12;
    ASSERT_NE(background, std::string::npos);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // NaN and infinity of either sign are refused, while finite values outside 0 to 1, such as 2.0
    // and -1.0, load.
    ExpectLoadsOnlyWhereAllowed(good, {
                                          {background, nan, false},
                                          {background + 8, -inf, false},
                                          {ambient, inf, false},
                                          {ambient + 4, -nan, false},
                                          {background + 4, 2.0f, true},
                                          {ambient + 8, -1.0f, true},
                                      });
}

// Objects made through the host's own functions with counts beyond its limits build the largest mesh
// it makes, never an overflowing one.
TEST_F(HostSceneFile, PrimitivesBuildWithinTheirSegmentLimits) {
    struct Case {
        GeomObject* object;
        int faces;
    } cases[] = {
        {NewPlaneObject(10.0f, 10.0f, -5, 3), 2 * 1 * 3},
        {NewPlaneObject(10.0f, 10.0f, 20000, 1), 2 * 1000 * 1},
        {NewSphereObject(10.0f, 2), 2 * 4 * 1},
    };
    for (const Case& c : cases) {
        AddNode(ip, "Primitive", c.object);
        // The node owns the primitive, while the test frees the converted mesh object itself.
        TriObject* tri = static_cast<TriObject*>(c.object->ConvertToType(0, triObjectClassID));
        ASSERT_NE(tri, nullptr);
        EXPECT_EQ(tri->GetMesh().numFaces, c.faces);
        tri->DeleteThis();
    }
}

// Sub-materials nest 64 levels deep at most, as scene descriptions allow; a deeper chain in a file is taken
// for a damaged one instead of reaching the code that walks materials.
TEST_F(HostSceneFile, MaterialsNestedDeeperThanTheCapAreRefused) {
    for (int depth : {64, 65, 3000}) {
        SCOPED_TRACE(depth);
        Interface scene;
        Mtl* top = NewDefaultStdMat();
        // depth - 1 multi-materials wrap one standard material, so the chain is depth levels deep:
        // 64 loads, while 65 and 3000 are refused.
        for (int i = 1; i < depth; i++) {
            Mtl* multi = NewMultiMtl(1);
            multi->SetSubMtl(0, top);
            top = multi;
        }
        AddNode(scene, "Box", NewBoxObject(1.0f, 1.0f, 1.0f))->SetMtl(top);
        CStr error;
        // Saving a chain deeper than the cap still succeeds; only the load checks the depth.
        ASSERT_EQ(SaveSceneFile(&scene, path.c_str(), error), 1) << error.data();
        EXPECT_EQ(LoadBytes(ReadBytes(path)),
                  depth <= 64 ? "" : "The scene file " + Quoted() + " is damaged or incomplete.");
    }
}

#ifndef _WIN32
// Native only: it asserts nothing of its own, the sanitizers watch every read the loader makes (the
// Windows build would only notice a crash, after a thousand loads under Wine).
TEST_F(HostSceneFile, NoCutOrChangedByteMakesTheLoaderFail) {
    Bytes good = SaveBuiltScene();
    // Every prefix: refused, or (cut between top-level chunks) a smaller scene.
    for (size_t n = 0; n < good.size(); n++)
        LoadBytes(Bytes(good.begin(), good.begin() + n));
    // Every byte changed in turn; whatever the loader makes of it, it stays in bounds.
    for (size_t i = 12; i < good.size(); i++) {
        Bytes changed = good;
        // Only bytes from 12 on are changed, which leaves the header intact; XOR with 0x5a always
        // gives a different byte.
        changed[i] = char(changed[i] ^ 0x5a);
        LoadBytes(changed);
    }
}
#endif // _WIN32

TEST_F(HostSceneFile, SavingRefusesUnknownClassesAndUnwritablePaths) {
    struct Unregistered : TestSceneObject {
        // No registered descriptor has this class ID, while ClassName still comes from
        // TestSceneObject.
        Class_ID ClassID() override { return Class_ID(0x7e57ffff, 0); }
    };
    ip.AddSceneObject(new Unregistered);
    CStr error;
    EXPECT_EQ(SaveSceneFile(&ip, path.c_str(), error), 0);
    EXPECT_EQ(std::string(error.data()),
              "Cannot save the scene to \"" + path +
                  "\": it holds an object of class \"Test Scene Object\" (super class "
                  "0x200) that no loaded module offers.");
    // Drops the unregistered object, so the second save can fail only because of its path.
    ip.ResetScene();
    std::string bad = TempPath("no-such-folder/scene.qhs");
    // The folder in this path is never created, so the file cannot be opened for writing.
    EXPECT_EQ(SaveSceneFile(&ip, bad.c_str(), error), 0);
    EXPECT_EQ(std::string(error.data()), "Cannot write the scene file \"" + bad + "\".");
}
