// Lights, cameras, transform-only nodes and the view: each kind's chunk, field by field.
#include "export_scenes.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/scene_writers.h"
#include "quillex/materials/export_lists.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A chunk's key is the object's address widened to 64 bits, so the tests compare chunk keys
// against this.
uint64_t KeyOf(const void* object) {
    return reinterpret_cast<uintptr_t>(object);
}

// Each test gets a fresh scene record and its host interface in SetUp; TearDown clears the export
// lists the record holds, including any a test attached by hand.
class SceneWriters : public ::testing::Test {
  protected:
    void SetUp() override {
        record = NewSceneRecord();
        ip = record.hostInterface;
    }
    void TearDown() override { ClearExportLists(record); }
    // The chunks that `write` produced, without the end chunk.
    std::vector<ExchangeChunk> Written(const std::string& fileName,
                                       const std::function<void(ChunkFile&)>& write) {
        // Writes whatever `write` emits, reads the file back and expects no read error, so each
        // test only checks chunk contents.
        ExchangeFile file = WriteAndRead(fileName, write);
        EXPECT_EQ(file.error, "");
        // The guard keeps an empty read from popping nothing; otherwise the trailing end chunk is
        // dropped.
        if (!file.chunks.empty())
            file.chunks.pop_back();
        return file.chunks;
    }
    UtilityRecord record;
    Interface* ip = nullptr;
};

TEST_F(SceneWriters, EveryLightKind) {
    // Each payload is a 48-byte transform, a 4-byte parent field, a 4-byte code, a 12-byte colour
    // and a 4-byte intensity, which is 72 bytes. The cone adds 8, the aspect adds 4 and the target
    // reference adds 4, so a targeted rectangular spot is 72+8+4+4 = 88.
    struct Case {
        int type;
        int shape;
        uint32_t code;
        size_t payloadSize;
        bool cone, aspect, target;
    };
    // Type 9 is outside the named kinds: it gets code 0 yet still writes the cone fields, 80 or 84
    // bytes.
    const Case cases[] = {
        {OMNI_LIGHT, CIRCLE_LIGHT, 0, 72, false, false, false},
        {OMNI_LIGHT, RECT_LIGHT, 0, 72, false, false, false},
        {TSPOT_LIGHT, CIRCLE_LIGHT, 1, 84, true, false, true},
        {TSPOT_LIGHT, RECT_LIGHT, 5, 88, true, true, true},
        {FSPOT_LIGHT, CIRCLE_LIGHT, 2, 80, true, false, false},
        {FSPOT_LIGHT, RECT_LIGHT, 6, 84, true, true, false},
        {TDIR_LIGHT, CIRCLE_LIGHT, 3, 84, true, false, true},
        {TDIR_LIGHT, RECT_LIGHT, 7, 88, true, true, true},
        {DIR_LIGHT, CIRCLE_LIGHT, 4, 80, true, false, false},
        {DIR_LIGHT, RECT_LIGHT, 8, 84, true, true, false},
        {9, CIRCLE_LIGHT, 0, 80, true, false, false},
        {9, RECT_LIGHT, 0, 84, true, true, false},
    };
    // One target node serves every case; only the kinds flagged `target` write its reference.
    INode* target = AddNode("Target", NewTargetObject());
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << test.type << " shape " << test.shape);
        GenLight* light = NewDefaultLight(test.type);
        light->color = Color(1.0f, 0.5f, 0.25f);
        light->intensity = 1.5f;
        light->hotspot = 30.0f;
        light->falloff = 40.0f;
        light->aspect = 2.0f;
        light->coneShape = test.shape;
        INode* node = AddNode("Light", light);
        // The light has no parent, so the written transform is this translation and the parent
        // field is 0.
        node->SetNodeTM(0, Translation(1.0f, 2.0f, 3.0f));
        // Every light gets a target, omni lights included, so a payload without a reference shows
        // the writer skipped it by kind.
        node->SetTarget(target);
        const std::vector<ExchangeChunk> chunks =
            Written("writers_light.bin", [&](ChunkFile& out) { WriteLightNode(record, node, out); });
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].id, CHUNK_LIGHT);
        EXPECT_EQ(chunks[0].key, KeyOf(node));
        EXPECT_EQ(chunks[0].name, "Light");
        ByteWriter expected;
        expected.Transform(Translation(1.0f, 2.0f, 3.0f))
            .U32(0)
            .U32(test.code)
            .Vec3({1.0f, 0.5f, 0.25f})
            .F32(1.5f);
        if (test.cone)
            expected.F32(30.0f).F32(40.0f);
        if (test.aspect)
            expected.F32(2.0f);
        if (test.target)
            expected.Ref(target);
        // Checking the size separately makes a length mismatch report the expected count rather
        // than only differing bytes.
        EXPECT_EQ(chunks[0].payload.size(), test.payloadSize);
        EXPECT_EQ(chunks[0].payload, expected.bytes());
    }
}

TEST_F(SceneWriters, FreeAndTargetCameras) {
    INode* target = AddNode("Camera.Target", NewTargetObject());
    for (bool targeted : {false, true}) {
        SCOPED_TRACE(targeted ? "target camera" : "free camera");
        // The node keeps its default transform, so the expected head starts with Matrix3(): 48 + 4
        // + 4 + 4 + 4 = 64 bytes, plus a 4-byte target reference when targeted.
        GenCamera* camera = NewDefaultCamera(targeted);
        camera->fov = 0.5f;
        INode* node = AddNode("Camera", camera);
        if (targeted)
            node->SetTarget(target);
        const std::vector<ExchangeChunk> chunks =
            Written("writers_camera.bin", [&](ChunkFile& out) { WriteCameraNode(record, node, out); });
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].id, CHUNK_CAMERA);
        ByteWriter expected;
        // The code is 1 for a target camera and 0 for a free one, and the fixed 36.0 always
        // follows the field of view.
        expected.Transform(Matrix3()).U32(0).U32(targeted ? 1 : 0).F32(0.5f).F32(36.0f);
        if (targeted)
            expected.Ref(target);
        EXPECT_EQ(chunks[0].payload.size(), targeted ? 68u : 64u);
        EXPECT_EQ(chunks[0].payload, expected.bytes());
    }
}

// The parent sits at x=10 below the scene root, so its null chunk has parent field 0. The light at
// world (10,5,0) is written as (0,5,0) and the camera at (12,0,0) as (2,0,0), each followed by a
// reference to the parent.
TEST_F(SceneWriters, LightsCamerasAndNullsKeepTheirParentsButNotTheSceneRoot) {
    INode* parent = AddNode("Parent", NewDummyObject());
    parent->SetNodeTM(0, Translation(10.0f, 0.0f, 0.0f));
    INode* light = AddNode("Omni", NewDefaultLight(OMNI_LIGHT), parent);
    light->SetNodeTM(0, Translation(10.0f, 5.0f, 0.0f));
    INode* camera = AddNode("Camera", NewDefaultCamera(FALSE), parent);
    camera->SetNodeTM(0, Translation(12.0f, 0.0f, 0.0f));
    const std::vector<ExchangeChunk> chunks = Written("writers_parents.bin", [&](ChunkFile& out) {
        WriteNullNode(record, parent, out);
        WriteLightNode(record, light, out);
        WriteCameraNode(record, camera, out);
    });
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].id, CHUNK_NULL);
    EXPECT_EQ(chunks[0].key, KeyOf(parent));
    EXPECT_EQ(chunks[0].name, "Parent");
    EXPECT_EQ(chunks[0].payload, ByteWriter().Transform(Translation(10.0f, 0.0f, 0.0f)).U32(0).bytes());
    // Only the first 52 bytes are compared here, the 48-byte transform plus the 4-byte parent
    // reference.
    EXPECT_EQ(Bytes(chunks[1].payload.begin(), chunks[1].payload.begin() + 52),
              ByteWriter().Transform(Translation(0.0f, 5.0f, 0.0f)).Ref(parent).bytes());
    EXPECT_EQ(Bytes(chunks[2].payload.begin(), chunks[2].payload.begin() + 52),
              ByteWriter().Transform(Translation(2.0f, 0.0f, 0.0f)).Ref(parent).bytes());
}

// Orthographic views write code, transform and orthographic scale; the user perspective view
// writes code 0, transform and field of view. A camera view writes only -1 and carries the camera
// node's key as the chunk key. Grid, track and unknown types write no chunk.
TEST_F(SceneWriters, EveryViewType) {
    INode* cameraNode = AddNode("ViewCamera", NewDefaultCamera(FALSE));
    struct Case {
        int type;
        bool written;
        int32_t code;
        enum { Scale, Fov, Nothing } tail;
    };
    const Case cases[] = {
        {VIEW_LEFT, true, 2, Case::Scale},      {VIEW_RIGHT, true, 3, Case::Scale},
        {VIEW_TOP, true, 6, Case::Scale},       {VIEW_BOTTOM, true, 7, Case::Scale},
        {VIEW_FRONT, true, 4, Case::Scale},     {VIEW_BACK, true, 5, Case::Scale},
        {VIEW_ISO_USER, true, 1, Case::Scale},  {VIEW_PERSP_USER, true, 0, Case::Fov},
        {VIEW_CAMERA, true, -1, Case::Nothing}, {VIEW_GRID, false, 0, Case::Nothing},
        {VIEW_TRACK, false, 0, Case::Nothing},  {-1, false, 0, Case::Nothing},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << "view type " << test.type);
        ViewExp& view = ip->ActiveViewportSetup();
        view.viewType = test.type;
        view.affineTM = Translation(1.0f, 2.0f, 3.0f);
        view.fov = 0.9f;
        view.orthoScale = 50.0f;
        view.camera = cameraNode;
        // Counting hand-outs and releases checks that WriteView takes the active viewport once and
        // gives it back once, even when it writes nothing.
        const int handedOut = ip->ViewportsHandedOut(), released = ip->ViewportsReleased();
        const std::vector<ExchangeChunk> chunks =
            Written("writers_view.bin", [&](ChunkFile& out) { WriteView(record, out); });
        EXPECT_EQ(ip->ViewportsHandedOut() - handedOut, 1);
        EXPECT_EQ(ip->ViewportsReleased() - released, 1);
        if (!test.written) {
            EXPECT_TRUE(chunks.empty());
            continue;
        }
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].id, CHUNK_VIEW);
        EXPECT_EQ(chunks[0].name, "");
        EXPECT_EQ(chunks[0].key, test.type == VIEW_CAMERA ? KeyOf(cameraNode) : 0u);
        ByteWriter expected;
        expected.I32(test.code);
        if (test.tail == Case::Scale)
            expected.Transform(Translation(-1.0f, -2.0f, -3.0f)).F32(50.0f);
        if (test.tail == Case::Fov)
            expected.Transform(Translation(-1.0f, -2.0f, -3.0f)).F32(0.9f);
        EXPECT_EQ(chunks[0].payload, expected.bytes());
    }
}

// Finite inputs can still give non-finite values (a huge scale under another); the painter gets 0.0 for
// each of them, as for vertices.
TEST_F(SceneWriters, NonFiniteTransformColourAndFieldOfViewComponentsAreWrittenAsZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Matrix3 huge;
    // Each diagonal entry is 1e38; the product under the parent overflows float range, so the
    // light's components are not finite.
    huge.Scale(Point3(1e38f, 1e38f, 1e38f));
    INode* parent = AddNode("Parent", NewDummyObject());
    parent->SetNodeTM(0, huge);
    GenLight* light = NewDefaultLight(OMNI_LIGHT);
    // NaN and infinity become 0 while the finite 0.5 is kept; the -inf intensity also becomes 0.
    light->color = Color(nan, 0.5f, inf);
    light->intensity = -inf;
    INode* lightNode = AddNode("Light", light, parent);
    lightNode->SetNodeTM(0, huge * huge);
    GenCamera* camera = NewDefaultCamera(FALSE);
    camera->fov = nan;
    INode* cameraNode = AddNode("Camera", camera);
    cameraNode->SetNodeTM(0, Translation(inf, 1.0f, nan));
    ViewExp& view = ip->ActiveViewportSetup();
    view.viewType = VIEW_PERSP_USER;
    view.affineTM = Translation(1.0f, 2.0f, 3.0f);
    view.fov = inf;

    const std::vector<ExchangeChunk> chunks = Written("writers_non_finite.bin", [&](ChunkFile& out) {
        WriteLightNode(record, lightNode, out);
        WriteCameraNode(record, cameraNode, out);
        WriteView(record, out);
    });
    ASSERT_EQ(chunks.size(), 3u);
    PayloadReader lightFields(chunks[0].payload);
    for (float f : lightFields.Transform())
        EXPECT_EQ(f, 0.0f) << "a scale of 1e38 under another of 1e38 has no finite component here";
    // Skips the parent field and the kind code to reach the colour.
    lightFields.U32();
    lightFields.U32();
    EXPECT_EQ(lightFields.Vec3(), (std::array<float, 3>{0.0f, 0.5f, 0.0f}));
    EXPECT_EQ(lightFields.F32(), 0.0f);

    PayloadReader cameraFields(chunks[1].payload);
    // The infinite component spreads to the whole translation row (0 * inf); the axes stay as they are.
    EXPECT_EQ(cameraFields.Transform(), IdentityTransform());
    cameraFields.U32();
    cameraFields.U32();
    EXPECT_EQ(cameraFields.F32(), 0.0f);

    PayloadReader viewFields(chunks[2].payload);
    // The user perspective view's code is 0; its transform is skipped so that the infinite field
    // of view is read as 0.
    EXPECT_EQ(viewFields.I32(), 0);
    viewFields.Transform();
    EXPECT_EQ(viewFields.F32(), 0.0f);
}

// The instance shares the master box's object under a parent at z=5, so its world translation is
// (1,0,5).
TEST_F(SceneWriters, InstancesWithoutKeepingParentsAreInWorldSpace) {
    INode* parent = AddNode("Parent", NewDummyObject());
    parent->SetNodeTM(0, Translation(0.0f, 0.0f, 5.0f));
    INode* master = AddBox("Master");
    INode* instance = AddNode("Instance", master->GetObjectRef(), parent);
    instance->SetNodeTM(0, Translation(1.0f, 0.0f, 5.0f));
    StdMat2* material = static_cast<StdMat2*>(master->GetMtl());
    // A slot list of two cells, the master's material and an empty slot, which is written as 2,
    // the material reference, then 0.
    SlotCell* slots = new SlotCell{material, new SlotCell{nullptr, nullptr}};
    // The entry holds the instance node, the master's address as its master key, and the slot
    // list.
    record.instanceList = new ExportEntry{instance, reinterpret_cast<UINT_PTR>(master), slots, nullptr};
    for (ParentChoice parents : {DropParent, KeepParent}) {
        SCOPED_TRACE(parents);
        const std::vector<ExchangeChunk> chunks =
            Written("writers_instances.bin", [&](ChunkFile& out) { WriteInstances(record, out, parents); });
        ASSERT_EQ(chunks.size(), 1u);
        EXPECT_EQ(chunks[0].id, CHUNK_INSTANCE);
        EXPECT_EQ(chunks[0].key, KeyOf(instance));
        EXPECT_EQ(chunks[0].name, "Instance");
        ByteWriter expected;
        // Keeping the parent gives the offset from the parent, (1,0,0), and its reference;
        // dropping it gives the world translation and parent field 0.
        if (parents == KeepParent)
            expected.Transform(Translation(1.0f, 0.0f, 0.0f)).Ref(parent);
        else
            expected.Transform(Translation(1.0f, 0.0f, 5.0f)).U32(0);
        // The master reference comes last, after the slot count and slots.
        expected.U32(2).Ref(material).U32(0).Ref(master);
        EXPECT_EQ(chunks[0].payload, expected.bytes());
    }
}

} // namespace
