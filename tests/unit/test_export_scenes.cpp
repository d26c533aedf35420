// Whole exchange files: the chunk tree of typical scenes, parent references and holders, and a reader
// that understands nothing but meshes.
#include "export_scenes.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Exports small scenes to whole exchange files and checks, chunk by chunk, the id order, keys,
// names and payload bytes. ExpectedMeshPayload rebuilds a mesh chunk's bytes from the host's own
// render mesh, so no geometry is hard-coded. The ParentReferences fixture builds masters with
// children and instances, and Heads cuts each chunk's leading transform and parent reference, so
// placements can be compared by name. ReadMeshesOnly walks a written file with a bare ChunkFile,
// parsing mesh chunks and skipping the rest. Each test gets a fresh scene record in SetUp, and
// TearDown frees the export lists that the export built.
std::vector<uint32_t> Ids(const std::vector<ExchangeChunk>& chunks) {
    std::vector<uint32_t> ids;
    for (const ExchangeChunk& chunk : chunks)
        ids.push_back(chunk.id);
    return ids;
}

// Node and material chunks use the object's address as their key, so tests compare against this;
// holder chunks use small indices instead.
uint64_t KeyOf(const void* object) {
    return reinterpret_cast<uintptr_t>(object);
}

// The CHUNK_MESH payload that a node without parent, with the given transform, parent reference and
// slots, must have: every vertex, face and channel-1 corner of the host's mesh.
Bytes ExpectedMeshPayload(INode* node, const Matrix3& tm, uint32_t parent,
                          const std::vector<const void*>& slots) {
    // The host mesh is read again here, so the expected bytes follow whatever geometry the host
    // builds for the node.
    const Mesh mesh = HostRenderMesh(node);
    ByteWriter out;
    // Head of the payload: a 48-byte transform, the parent reference, the slot count, then one
    // reference per slot.
    out.Transform(tm).U32(parent).U32(static_cast<uint32_t>(slots.size()));
    for (const void* slot : slots)
        out.Ref(slot);
    out.I32(mesh.numVerts);
    for (int i = 0; i < mesh.numVerts; ++i)
        out.Vec3(mesh.verts[i]);
    // Each face is four words: three vertex indices and the flags word as stored.
    out.I32(mesh.numFaces);
    for (int i = 0; i < mesh.numFaces; ++i)
        out.U32(mesh.faces[i].v[0]).U32(mesh.faces[i].v[1]).U32(mesh.faces[i].v[2]).U32(mesh.faces[i].flags);
    // The texture part repeats the face count and writes three corners per face, looked up through
    // channel 1's map faces. It reads channel 1 unconditionally, so this helper only fits meshes
    // that have that channel.
    out.I32(mesh.numFaces);
    for (int i = 0; i < mesh.numFaces; ++i)
        for (int k = 0; k < 3; ++k)
            out.Vec3(mesh.mapVerts(1)[mesh.mapFaces(1)[i].t[k]]);
    return out.bytes();
}

class ExportScenes : public ::testing::Test {
  protected:
    void SetUp() override {
        record = NewSceneRecord();
        ip = record.hostInterface;
    }
    void TearDown() override { ClearExportLists(record); }
    UtilityRecord record;
    Interface* ip = nullptr;
};

TEST_F(ExportScenes, BoxAloneInAPerspectiveView) {
    INode* box = AddBox("Box01");
    box->SetNodeTM(0, Translation(1.0f, 2.0f, 3.0f));
    // The background colour becomes the CHUNK_ENVIRONMENT payload checked below.
    ip->SetBackGround(0, Point3(0.25f, 0.5f, 0.75f));
    ViewExp& view = ip->ActiveViewportSetup();
    view.viewType = VIEW_PERSP_USER;
    view.affineTM = Translation(5.0f, 6.0f, -100.0f);
    view.fov = 1.25f;

    int result = 0;
    const ExchangeFile file = ExportAndRead(record, "scenes_box.bin", nullptr, AllNodes, &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(file.error, "");
    ASSERT_EQ(Ids(file.chunks), (std::vector<uint32_t>{CHUNK_ENVIRONMENT, CHUNK_MATERIAL_LIST, CHUNK_MESH,
                                                       CHUNK_VIEW, CHUNK_END}));

    const ExchangeChunk& environment = file.chunks[0];
    EXPECT_EQ(environment.key, 0u);
    // The size counts the payload plus the name and one terminating byte: 12 + 0 + 1. The same
    // rule gives 792 + 5 + 1 for "Box01" and 1 for the empty end chunk.
    EXPECT_EQ(environment.size, 13u); // 37 bytes in all
    EXPECT_EQ(environment.payload, ByteWriter().F32(0.25f).F32(0.5f).F32(0.75f).bytes());

    const ExchangeChunk& materials = file.chunks[1];
    EXPECT_EQ(materials.payload, ByteWriter().U32(1).bytes());
    ASSERT_EQ(materials.children.size(), 1u);
    EXPECT_EQ(materials.children[0].id, CHUNK_MATERIAL);
    EXPECT_EQ(materials.children[0].key, KeyOf(box->GetMtl()));
    EXPECT_EQ(materials.children[0].name, "Box01Mtl");

    const ExchangeChunk& mesh = file.chunks[2];
    EXPECT_EQ(mesh.key, KeyOf(box));
    EXPECT_EQ(mesh.name, "Box01");
    // 48 + 4 + 4 + 4 = 60 head bytes, 4 + 8·12 = 100 for vertices, 4 + 12·16 = 196 for faces, and
    // 4 + 12·36 = 436 for corners: 792.
    ASSERT_EQ(mesh.payload.size(), 792u) << "8 vertices, 12 faces, one slot";
    EXPECT_EQ(mesh.size, 792u + 6u);
    EXPECT_EQ(mesh.payload, ExpectedMeshPayload(box, Translation(1.0f, 2.0f, 3.0f), 0, {box->GetMtl()}));

    const ExchangeChunk& viewChunk = file.chunks[3];
    EXPECT_EQ(viewChunk.key, 0u);
    EXPECT_EQ(viewChunk.name, "");
    // The written view transform is (-5, -6, 100), the opposite of the translation set on
    // affineTM, followed by the fov.
    EXPECT_EQ(viewChunk.payload,
              ByteWriter().I32(0).Transform(Translation(-5.0f, -6.0f, 100.0f)).F32(1.25f).bytes());

    const ExchangeChunk& end = file.chunks[4];
    EXPECT_EQ(end.key, 0u);
    EXPECT_EQ(end.size, 1u);
}

TEST_F(ExportScenes, TargetCameraBoxAndTwoInstances) {
    INode* camera = AddNode("Camera01", NewDefaultCamera(TRUE));
    INode* target = AddNode("Camera01.Target", NewTargetObject());
    camera->SetTarget(target);
    camera->SetNodeTM(0, Translation(0.0f, -50.0f, 20.0f));
    INode* box = AddBox("Box01");
    box->SetNodeTM(0, Translation(5.0f, 0.0f, 0.0f));
    INode* first = AddNode("Box02", box->GetObjectRef());
    first->SetMtl(box->GetMtl());
    first->SetNodeTM(0, Translation(0.0f, 40.0f, 0.0f));
    INode* second = AddNode("Box03", box->GetObjectRef());
    second->SetMtl(box->GetMtl());

    int result = 0;
    const ExchangeFile file = ExportAndRead(record, "scenes_camera.bin", nullptr, AllNodes, &result);
    ASSERT_EQ(result, 1);
    ASSERT_EQ(file.error, "");
    // The target is written as CHUNK_NULL, and the box gets a CHUNK_NULL holder before its mesh.
    // Instances come after CHUNK_VIEW.
    ASSERT_EQ(Ids(file.chunks), (std::vector<uint32_t>{CHUNK_ENVIRONMENT, CHUNK_MATERIAL_LIST, CHUNK_CAMERA,
                                                       CHUNK_NULL, CHUNK_NULL, CHUNK_MESH, CHUNK_VIEW,
                                                       CHUNK_INSTANCE, CHUNK_INSTANCE, CHUNK_END}));
    EXPECT_EQ(file.chunks[1].payload, ByteWriter().U32(1).bytes()) << "one material, shared by all boxes";

    const ExchangeChunk& cameraChunk = file.chunks[2];
    EXPECT_EQ(cameraChunk.key, KeyOf(camera));
    EXPECT_EQ(cameraChunk.name, "Camera01");
    EXPECT_EQ(cameraChunk.payload, ByteWriter()
                                       .Transform(Translation(0.0f, -50.0f, 20.0f))
                                       .U32(0)
                                       .U32(1)
                                       .F32(0.785398f)
                                       .F32(36.0f)
                                       .Ref(target)
                                       .bytes());

    const ExchangeChunk& targetChunk = file.chunks[3];
    EXPECT_EQ(targetChunk.key, KeyOf(target));
    EXPECT_EQ(targetChunk.name, "Camera01.Target");
    EXPECT_EQ(targetChunk.payload, ByteWriter().Transform(Matrix3()).U32(0).bytes());

    // Holder keys count from one. The holder takes the master's world placement and parent 0,
    // which leaves the mesh at 641 with an identity transform and parent 1.
    const ExchangeChunk& holder = file.chunks[4];
    EXPECT_EQ(holder.key, 1u);
    EXPECT_EQ(holder.name, "_Box01");
    EXPECT_EQ(holder.payload, ByteWriter().Transform(Translation(5.0f, 0.0f, 0.0f)).U32(0).bytes());

    const ExchangeChunk& mesh = file.chunks[5];
    EXPECT_EQ(mesh.key, KeyOf(box));
    EXPECT_EQ(mesh.payload, ExpectedMeshPayload(box, Matrix3(), 1, {box->GetMtl()}));

    const INode* instances[2] = {first, second};
    const Matrix3 transforms[2] = {Translation(0.0f, 40.0f, 0.0f), Matrix3()};
    // Box03 was never moved, so its transform is the identity. Each instance ends with its slot
    // and a reference to the master node.
    for (int i = 0; i < 2; ++i) {
        const ExchangeChunk& instance = file.chunks[7 + static_cast<size_t>(i)];
        EXPECT_EQ(instance.key, KeyOf(instances[i]));
        EXPECT_EQ(instance.payload,
                  ByteWriter().Transform(transforms[i]).U32(0).U32(1).Ref(box->GetMtl()).Ref(box).bytes());
    }
}

TEST_F(ExportScenes, NoViewChunkForTrackAndGridViews) {
    AddBox("Box01");
    for (int type : {VIEW_GRID, VIEW_TRACK}) {
        // Neither view type produces a CHUNK_VIEW; the rest of the file is unchanged.
        ip->ActiveViewportSetup().viewType = type;
        const ExchangeFile file = ExportAndRead(record, "scenes_track.bin", nullptr, AllNodes);
        ASSERT_EQ(file.error, "");
        EXPECT_EQ(Ids(file.chunks),
                  (std::vector<uint32_t>{CHUNK_ENVIRONMENT, CHUNK_MATERIAL_LIST, CHUNK_MESH, CHUNK_END}));
    }
}

// P (mesh) > C (mesh); M (mesh of object X) > K (mesh), I2 (X); I1 (X); N (object Y); J (Y).
class ParentReferences : public ExportScenes {
  protected:
    // Every node is selected, so the SelectedNodes export sees the same nodes as AllNodes.
    void SetUp() override {
        ExportScenes::SetUp();
        P = Place(AddBox("P"), 10, 0, 0);
        // World (11, 2, 3) under P at (10, 0, 0) gives the local (1, 2, 3) expected when parents
        // are kept.
        C = Place(AddBox("C", P), 11, 2, 3);
        M = Place(AddBox("M"), 0, 5, 0);
        K = Place(AddBox("K", M), 0, 6, 0);
        // I2 sits at world (0, 7, 0) under M at (0, 5, 0), so its local placement is (0, 2, 0).
        I2 = Place(Instance("I2", M, M), 0, 7, 0);
        I1 = Place(Instance("I1", M, nullptr), 0, 0, 9);
        N = Place(AddBox("N"), 3, 3, 3);
        J = Place(Instance("J", N, nullptr), 4, 4, 4);
        for (INode* node : {P, C, M, K, I2, I1, N, J})
            node->Select(TRUE);
    }
    static INode* Place(INode* node, float x, float y, float z) {
        node->SetNodeTM(0, Translation(x, y, z));
        return node;
    }
    static INode* Instance(const char* name, INode* master, INode* parent) {
        INode* node = AddNode(name, master->GetObjectRef(), parent);
        node->SetMtl(master->GetMtl());
        return node;
    }
    // Transform and parent reference at the start of each chunk, by chunk name.
    static std::map<std::string, Bytes> Heads(const ExchangeFile& file) {
        std::map<std::string, Bytes> heads;
        for (const ExchangeChunk& chunk : file.chunks)
            if (chunk.payload.size() >= 52)
                heads[chunk.name] = Bytes(chunk.payload.begin(), chunk.payload.begin() + 52);
        return heads;
    }
    // Holders are referred to by their integer index, other nodes by reference, hence the two
    // overloads.
    static Bytes Head(float x, float y, float z, uint32_t parent) {
        return ByteWriter().Transform(Translation(x, y, z)).U32(parent).bytes();
    }
    static Bytes Head(float x, float y, float z, const void* parent) {
        return ByteWriter().Transform(Translation(x, y, z)).Ref(parent).bytes();
    }
    INode *P, *C, *M, *K, *I2, *I1, *N, *J;
};

TEST_F(ParentReferences, WholeSceneKeepsParentsAndReferencesHolders) {
    const ExchangeFile file = ExportAndRead(record, "scenes_parents_whole.bin", nullptr, AllNodes);
    ASSERT_EQ(file.error, "");
    std::vector<std::string> names;
    for (const ExchangeChunk& chunk : file.chunks)
        names.push_back(chunk.name);
    EXPECT_EQ(names, (std::vector<std::string>{"", "", "P", "C", "_M", "M", "K", "_N", "N", "", "I2", "I1",
                                               "J", ""}));
    // _M gets key 1 and _N key 2, in the order the holders are written.
    EXPECT_EQ(file.chunks[4].key, 1u);
    EXPECT_EQ(file.chunks[7].key, 2u);

    std::map<std::string, Bytes> heads = Heads(file);
    EXPECT_EQ(heads["P"], Head(10, 0, 0, 0u));
    EXPECT_EQ(heads["C"], Head(1, 2, 3, P));
    EXPECT_EQ(heads["_M"], Head(0, 5, 0, 0u));
    EXPECT_EQ(heads["M"], Head(0, 0, 0, 1u));
    // K's local (0, 1, 0) is relative to M's placement, which the holder now carries.
    EXPECT_EQ(heads["K"], Head(0, 1, 0, 1u)) << "a child of a master refers to its holder";
    EXPECT_EQ(heads["_N"], Head(3, 3, 3, 0u));
    EXPECT_EQ(heads["N"], Head(0, 0, 0, 2u));
    EXPECT_EQ(heads["I2"], Head(0, 2, 0, 1u)) << "an instance under a master refers to its holder";
    EXPECT_EQ(heads["I1"], Head(0, 0, 9, 0u));
    EXPECT_EQ(heads["J"], Head(4, 4, 4, 0u));

    // An instance payload ends with its master reference, so the last four bytes identify the
    // master.
    const auto master = [](const ExchangeChunk& chunk) {
        return Bytes(chunk.payload.end() - 4, chunk.payload.end());
    };
    EXPECT_EQ(master(file.chunks[10]), ByteWriter().Ref(M).bytes());
    EXPECT_EQ(master(file.chunks[11]), ByteWriter().Ref(M).bytes());
    EXPECT_EQ(master(file.chunks[12]), ByteWriter().Ref(N).bytes());
}

// With a selection, geometry such as C and K is placed in world space with parent 0. Holders are
// still written, and I2 keeps its local placement under holder 1.
TEST_F(ParentReferences, SelectionWritesGeometryInWorldSpaceButInstancesKeepParents) {
    const ExchangeFile file = ExportAndRead(record, "scenes_parents_selected.bin", nullptr, SelectedNodes);
    ASSERT_EQ(file.error, "");
    std::map<std::string, Bytes> heads = Heads(file);
    EXPECT_EQ(heads["P"], Head(10, 0, 0, 0u));
    EXPECT_EQ(heads["C"], Head(11, 2, 3, 0u));
    EXPECT_EQ(heads["_M"], Head(0, 5, 0, 0u));
    EXPECT_EQ(heads["M"], Head(0, 0, 0, 1u));
    EXPECT_EQ(heads["K"], Head(0, 6, 0, 0u));
    EXPECT_EQ(heads["I2"], Head(0, 2, 0, 1u));
    EXPECT_EQ(heads["J"], Head(4, 4, 4, 0u));
}

// Reads only what a mesh chunk holds, skipping everything else unread.
struct MeshSummary {
    // Key and name come from the chunk header. The counts and slot count come from the mesh
    // payload.
    uint64_t key;
    std::string name;
    int vertices, faces, textureFaces;
    uint32_t slots;
};

// Fields are read in the writer's order. Each array is sized from the count just read, so a wrong
// count shifts every later read.
std::vector<MeshSummary> ReadMeshesOnly(const std::string& path) {
    std::vector<MeshSummary> meshes;
    ChunkFile reader;
    EXPECT_EQ(reader.Open(path.c_str(), ChunkFile::ForReading), 1);
    ChunkHeader header;
    // The loop ends when ReadChunkHeader returns false.
    while (reader.ReadChunkHeader(header)) {
        const std::string name = reader.ReadString();
        if (header.id == CHUNK_MESH) {
            MeshSummary mesh{header.key, name, 0, 0, 0, 0};
            float transform[12];
            uint32_t parent = 0;
            reader.Read(transform, sizeof transform);
            reader.Read(&parent, 4);
            reader.Read(&mesh.slots, 4);
            std::vector<uint32_t> slots(mesh.slots);
            reader.Read(slots.data(), static_cast<int>(4 * slots.size()));
            reader.Read(&mesh.vertices, 4);
            std::vector<float> vertices(3 * static_cast<size_t>(mesh.vertices));
            reader.Read(vertices.data(), static_cast<int>(4 * vertices.size()));
            reader.Read(&mesh.faces, 4);
            std::vector<uint32_t> faces(4 * static_cast<size_t>(mesh.faces));
            reader.Read(faces.data(), static_cast<int>(4 * faces.size()));
            reader.Read(&mesh.textureFaces, 4);
            std::vector<float> corners(9 * static_cast<size_t>(mesh.textureFaces));
            // Only this last read is checked; it returns 1 only when all corner bytes were
            // present, which requires every earlier count to have been right.
            EXPECT_EQ(reader.Read(corners.data(), static_cast<int>(4 * corners.size())), 1);
            meshes.push_back(mesh);
        }
        // EndChunk is called for every chunk, mesh or not, so cameras, lights, holders and
        // instances are passed over without parsing.
        reader.EndChunk();
    }
    return meshes;
}

TEST_F(ExportScenes, AReaderThatKnowsOnlyMeshesReadsEveryMesh) {
    INode* camera = AddNode("Camera01", NewDefaultCamera(FALSE));
    AddNode("Omni01", NewDefaultLight(OMNI_LIGHT), camera);
    INode* box = AddBox("Box01");
    INode* sphere = AddNode("Sphere01", NewSphereObject(10.0f, 12), box);
    sphere->SetMtl(NewStandardMaterial("SphereMtl"));
    // Box02 is an instance, written as CHUNK_INSTANCE, so only Box01 and Sphere01 produce meshes.
    AddNode("Box02", box->GetObjectRef())->SetMtl(box->GetMtl());
    const std::string path = TempFilePath("scenes_meshes_only.bin");
    ASSERT_EQ(ExportScene(record, path.c_str(), nullptr, AllNodes), 1);

    const std::vector<MeshSummary> meshes = ReadMeshesOnly(path);
    ASSERT_EQ(meshes.size(), 2u);
    const INode* nodes[2] = {box, sphere};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(meshes[i].name);
        const Mesh mesh = HostRenderMesh(const_cast<INode*>(nodes[i]));
        EXPECT_EQ(meshes[i].key, KeyOf(nodes[i]));
        EXPECT_EQ(meshes[i].name, nodes[i] == box ? "Box01" : "Sphere01");
        EXPECT_EQ(meshes[i].slots, 1u);
        EXPECT_EQ(meshes[i].vertices, mesh.numVerts);
        EXPECT_EQ(meshes[i].faces, mesh.numFaces);
        // Every face gets one texture face, so both counts must match the host mesh.
        EXPECT_EQ(meshes[i].textureFaces, mesh.numFaces);
    }
}

} // namespace
