/*
 * Tests ImportReturnFile, which reads a binary file of chunks and applies texture coordinates to
 * exported mesh nodes and field changes to exported Standard materials. The helpers at the top
 * build return files byte by byte in native byte order. StateOf takes a snapshot of what a
 * material shows, so a test can compare it before and after an import. The ReturnImport fixture
 * builds a scene on its own Interface and fills the UtilityRecord's object and instance lists as
 * an export would. It then writes each file to a temporary path named after the test and expects
 * the import to delete it. The test groups cover instances sharing one object, nodes and materials
 * that left the scene, each material mask bit, ApplyChannelTexture, and chunks whose fields do not
 * fit.
 */
#include "quillex/exchange/chunk_ids.h"
#include "quillex/exchange/exchange_contract.h"
#include "quillex/import/exchange_hold.h"
#include "quillex/import/return_import.h"
#include "quillex/modifier/uvw_modifier.h"

#include "hostapi.h"
#include "plugin_classes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// ---------------------------------------------------------------------------------------------------
// Return files, byte by byte
// ---------------------------------------------------------------------------------------------------

template <class T> void Put(Bytes& bytes, const T& value) {
    // The value's bytes are appended as they lie in memory, so the file takes the host's byte
    // order and, for Point3 or Color, their in-memory layout.
    const auto* p = reinterpret_cast<const unsigned char*>(&value);
    bytes.insert(bytes.end(), p, p + sizeof value);
}

// Strings are stored with a terminating zero byte, so an empty string still takes one byte.
void PutString(Bytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

// Takes the left side by value so it can append to the copy; chains such as a + b + endChunk build
// a file from left to right.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A header is 24 bytes: the 32-bit chunk ID, a 32-bit zero, the 64-bit key naming a node or
// material, and the 64-bit size of everything after the header.
Bytes Header(uint32_t id, uint64_t key, uint64_t size) {
    Bytes header;
    Put(header, id);
    Put(header, uint32_t(0));
    Put(header, key);
    Put(header, size);
    return header;
}

// A chunk: header, name, body (payload and nested chunks).
Bytes Chunk(uint32_t id, uint64_t key, const Bytes& body, const std::string& name = "") {
    // The size counts the name, its terminator and the body; with the default empty name a 40-byte
    // body gives a size of 41.
    Bytes chunk = Header(id, key, name.size() + 1 + body.size());
    PutString(chunk, name);
    return chunk + body;
}

// An empty chunk with ID 99999 that closes most files here; some tests leave it off to end the
// file inside a chunk.
const Bytes endChunk = Chunk(99999, 0, {});

// Keys are addresses of nodes, materials or objects taken as 64-bit numbers, which is how a chunk
// names its target.
uint64_t KeyOf(const void* address) {
    return uint64_t(reinterpret_cast<uintptr_t>(address));
}

// Coordinates for faceCount faces: entry j is (first + j, 2j, 0.5).
std::vector<Point3> Coordinates(int faceCount, float first) {
    // Three points a face, so Coordinates(2, 10.0f) holds 6 points, from (10, 0, 0.5) to (15, 10,
    // 0.5); distinct values let a test tell which chunk and which faces were kept.
    std::vector<Point3> coordinates;
    for (int j = 0; j < 3 * faceCount; ++j)
        coordinates.push_back(Point3(first + float(j), 2.0f * float(j), 0.5f));
    return coordinates;
}

// The face count is written as given, independent of how many points follow, so malformed chunks
// can claim more or fewer faces than they carry.
Bytes UVPayload(int32_t faceCount, const std::vector<Point3>& coordinates) {
    Bytes payload;
    Put(payload, faceCount);
    for (const Point3& p : coordinates)
        Put(payload, p);
    return payload;
}

Bytes UVChunk(uint64_t key, const std::vector<Point3>& coordinates) {
    // The face count is the number of points divided by 3; an empty vector gives a count of 0 and
    // no points.
    return Chunk(CHUNK_RETURN_UV, key, UVPayload(int32_t(coordinates.size() / 3), coordinates), "uv");
}

// The 31 fields of a material chunk, each with a value that differs from a new material's.
struct MaterialChange {
    // With mask 0 no field is selected; tests set one bit, a few bits or all 32.
    uint32_t mask = 0;
    Color diffuse = Color(0.1f, 0.2f, 0.3f);
    float diffuseAmount = 0.41f;
    int32_t diffuseSwitch = 0;
    std::string diffuseFile = "diffuse.png";
    Color specular = Color(0.4f, 0.5f, 0.6f);
    float specularAmount = 0.42f;
    int32_t specularSwitch = 0;
    std::string specularFile = "specular.png";
    // The shading field; the tests expect 1 to select the metal shader.
    int32_t metal = 1;
    float specularLevel = 0.77f;
    float glossiness = 0.33f;
    int32_t bumpSwitch = 0;
    float bumpAmount = 0.43f;
    std::string bumpFile = "bump.png";
    int32_t reflectionSwitch = 0;
    float reflectionAmount = 0.44f;
    std::string reflectionFile = "reflection.png";
    int32_t displacementSwitch = 0;
    float displacementAmount = 0.45f;
    std::string displacementFile = "displacement.png";
    int32_t filterSwitch = 0;
    float filterAmount = 0.46f;
    std::string filterFile = "filter.png";
    int32_t opacitySwitch = 0;
    std::string opacityFile = "opacity.png";
    Color selfIllumColour = Color(0.7f, 0.8f, 0.9f);
    float selfIllumAmount = 0.55f;
    float selfIllumMapAmount = 0.47f;
    int32_t selfIllumSwitch = 0;
    std::string selfIllumFile = "selfillum.png";

    // All 31 fields are written in a fixed order whatever the mask, so only the mask decides what
    // applies. The order is colour, amount, switch and file for each channel, with the shader
    // fields after specular and self-illumination last. With the default names the last string,
    // "selfillum.png", takes 14 bytes.
    Bytes Payload() const {
        Bytes p;
        Put(p, mask);
        Put(p, diffuse), Put(p, diffuseAmount), Put(p, diffuseSwitch), PutString(p, diffuseFile);
        Put(p, specular), Put(p, specularAmount), Put(p, specularSwitch), PutString(p, specularFile);
        Put(p, metal), Put(p, specularLevel), Put(p, glossiness);
        Put(p, bumpSwitch), Put(p, bumpAmount), PutString(p, bumpFile);
        Put(p, reflectionSwitch), Put(p, reflectionAmount), PutString(p, reflectionFile);
        Put(p, displacementSwitch), Put(p, displacementAmount), PutString(p, displacementFile);
        Put(p, filterSwitch), Put(p, filterAmount), PutString(p, filterFile);
        Put(p, opacitySwitch), PutString(p, opacityFile);
        Put(p, selfIllumColour), Put(p, selfIllumAmount), Put(p, selfIllumMapAmount), Put(p, selfIllumSwitch);
        PutString(p, selfIllumFile);
        return p;
    }
};

Bytes MaterialChunk(uint64_t key, const MaterialChange& change) {
    return Chunk(CHUNK_RETURN_MATERIAL, key, change.Payload(), "mtl");
}

// ---------------------------------------------------------------------------------------------------
// What a material shows, to compare before and after
// ---------------------------------------------------------------------------------------------------

struct ChannelState {
    int state = -1; // -1: the material has no channel for this standard map ID
    BOOL enabled = FALSE;
    float amount = 0.0f;
    // Compared by address, so a texture replaced by another one counts as a change even if its
    // file name matches.
    Texmap* map = nullptr;
    // Read only for bitmap textures, like display; other maps leave it empty.
    std::string mapName;
    BOOL display = FALSE;
    // The defaulted comparison covers every field, so one EXPECT_EQ on two states checks them all.
    bool operator==(const ChannelState&) const = default;
};

struct MaterialState {
    Color diffuse, specular, selfIllumColour;
    float selfIllum = 0.0f, specularLevel = 0.0f, glossiness = 0.0f;
    int shading = 0;
    BOOL selfIllumColourOn = FALSE;
    // Entries for IDs the material has no channel for keep their defaults, state -1 included.
    std::array<ChannelState, NTEXMAPS> channels; // by standard map ID
    bool operator==(const MaterialState&) const = default;
};

// Google Test finds this overload by argument lookup and uses it to print a MaterialState when an
// expectation fails; only the red part of specular and of the self-illumination colour is printed.
void PrintTo(const MaterialState& s, std::ostream* os) {
    *os << "diffuse " << s.diffuse.r << "," << s.diffuse.g << "," << s.diffuse.b << " specular "
        << s.specular.r << " selfIllum " << s.selfIllum << " colour " << s.selfIllumColour.r << " level "
        << s.specularLevel << " gloss " << s.glossiness << " shading " << s.shading;
    for (int id = 0; id < NTEXMAPS; ++id) {
        const ChannelState& c = s.channels[id];
        *os << "\n  id " << id << ": state " << c.state << " on " << c.enabled << " amount " << c.amount
            << " map " << c.map << " '" << c.mapName << "' display " << c.display;
    }
}

// The shader's level, gloss and self-illumination values are read without a null check, so the
// material must have a shader; no test calls this on MaterialWithoutShader's material. All values
// are read at time 0.
MaterialState StateOf(StdMat2& m) {
    MaterialState s;
    s.diffuse = m.GetDiffuse(0);
    s.specular = m.GetSpecular(0);
    s.selfIllum = m.GetSelfIllum(0);
    s.shading = m.GetShading();
    s.specularLevel = m.GetShader()->GetSpecularLevel(0);
    s.glossiness = m.GetShader()->GetGlossiness(0);
    s.selfIllumColourOn = m.GetShader()->IsSelfIllumClrOn();
    s.selfIllumColour = m.GetShader()->GetSelfIllumClr(0);
    for (int id = 0; id < NTEXMAPS; ++id) {
        // A negative channel means the current shader lacks this standard map ID, such as specular
        // under the metal shader; that entry then stays at state -1.
        const int channel = m.StdIDToChannel(id);
        if (channel < 0)
            continue;
        ChannelState& c = s.channels[id];
        c.state = m.GetMapState(channel);
        c.enabled = m.MapEnabled(channel);
        c.amount = m.GetTexmapAmt(channel, 0);
        c.map = m.GetSubTexmap(channel);
        // Only a bitmap texture has a file name and a display switch to read; other maps are
        // compared by address only.
        if (c.map && c.map->ClassID() == Class_ID(BMTEX_CLASS_ID, 0)) {
            c.mapName = static_cast<BitmapTex*>(c.map)->GetMapName();
            c.display = static_cast<BitmapTex*>(c.map)->TexDisplayActive();
        }
    }
    return s;
}

// ---------------------------------------------------------------------------------------------------
// The scene and the record of one export
// ---------------------------------------------------------------------------------------------------

// Some other modifier of the stack, which changes nothing.
class OtherModifier : public Modifier {
  public:
    // A class ID of its own, which tests check to find this modifier's place in the stack.
    Class_ID ClassID() override { return Class_ID(0x1234, 0x5678); }
    ULONG ChannelsUsed() override { return 0; }
    ULONG ChannelsChanged() override { return 0; }
    void ModifyObject(TimeValue, ModContext&, ObjectState*, INode*) override {}
    Class_ID InputType() override { return triObjectClassID; }
};

class ReturnImport : public ::testing::Test {
  protected:
    void SetUp() override {
        // The plugin's scene classes are registered with this fixture's Interface before any node
        // or material is made.
        RegisterPluginSceneClasses(ip);
        record.hostInterface = &ip;
        // The file name carries the test's name, so each test writes its own return file.
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        path = (std::filesystem::temp_directory_path() /
                (std::string("quillex_return_") + test->name() + ".qmx"))
                   .string();
    }

    void TearDown() override {
        // Removes any file left at the path; removing a path that is already gone is not an error
        // here.
        std::filesystem::remove(path);
        // Frees every export entry and slot cell on both lists; the materials the slots name are
        // not deleted here.
        for (ExportEntry* list : {record.objectList, record.instanceList})
            while (ExportEntry* entry = list) {
                list = entry->next;
                while (SlotCell* slot = entry->slots) {
                    entry->slots = slot->next;
                    delete slot;
                }
                delete entry;
            }
        // Drops the reference that UnlistedMaterial or MaterialWithoutShader took, the only
        // materials pushed into this vector.
        for (StdMat2* material : materials)
            material->DropRef();
    }

    // A mesh node of faceCount faces under the scene root, not yet in any list.
    INode* MeshNode(int faceCount) {
        // Face i uses vertices 3i, 3i+1 and 3i+2, so no vertex is shared and the mesh has 3
        // corners a face, matching the 3 points a face of a UV chunk.
        TriObject* tri = CreateNewTriObject();
        tri->mesh.setNumVerts(3 * faceCount);
        tri->mesh.setNumFaces(faceCount);
        for (int i = 0; i < faceCount; ++i)
            tri->mesh.faces[i].setVerts(3 * i, 3 * i + 1, 3 * i + 2);
        auto* node = new INode("mesh");
        node->SetObjectRef(tri);
        // Attaching to the root node puts the node in the scene that the import searches.
        ip.GetRootNode()->AttachChild(node);
        return node;
    }

    ExportEntry* List(ExportEntry*& head, INode* node, UINT_PTR kind) {
        // Prepends, so record.objectList->node is the node listed last. The kind records what the
        // export wrote: the object for a mesh, the master node for an instance, or a constant such
        // as nullEntry. Slots start empty.
        auto* entry = new ExportEntry{node, kind, nullptr, head};
        head = entry;
        return entry;
    }

    // A mesh node that the export wrote as CHUNK_MESH.
    INode* ExportedMesh(int faceCount) {
        INode* node = MeshNode(faceCount);
        List(record.objectList, node, reinterpret_cast<UINT_PTR>(node->GetObjectRef()));
        return node;
    }

    // A Standard material that the export wrote as CHUNK_MATERIAL: in a slot of the entry, or of a new
    // geometry entry. The entry's node uses it.
    StdMat2* ExportedMaterial(ExportEntry* entry, StdMat2* material) {
        // The slot cell is prepended to the entry's slots and the entry's node takes the material,
        // so the material is in use when the import looks for it.
        entry->slots = new SlotCell{material, entry->slots};
        entry->node->SetMtl(material);
        return material;
    }
    // The same, with a new UnlistedMaterial whose channels all hold "old.png".
    StdMat2* ExportedMaterial(ExportEntry* entry) { return ExportedMaterial(entry, UnlistedMaterial()); }
    StdMat2* ExportedMaterial() {
        // A one-face mesh with its own object entry, made only to carry the material.
        INode* node = MeshNode(1);
        return ExportedMaterial(
            List(record.objectList, node, reinterpret_cast<UINT_PTR>(node->GetObjectRef())));
    }

    // Nodes that share one object, listed as the export lists them: the first as a CHUNK_MESH, the
    // others as CHUNK_INSTANCE entries naming it as their master.
    std::vector<INode*> ExportedInstances(int count, int faceCount) {
        // The master is listed as a mesh with its object as kind; every other node shares that
        // object and is listed as an instance whose kind is the master node's address.
        INode* master = ExportedMesh(faceCount);
        std::vector<INode*> group{master};
        for (int i = 1; i < count; ++i) {
            auto* node = new INode("instance");
            node->SetObjectRef(master->GetObjectRef());
            // Child 0 of the root is the first node the test made; with no earlier node that is
            // the master itself, which is why the deleted-master test makes a node first.
            ip.GetRootNode()->GetChildNode(0)->AttachChild(node); // anywhere in the tree
            List(record.instanceList, node, reinterpret_cast<UINT_PTR>(master));
            group.push_back(node);
        }
        return group;
    }

    // A Standard material in no list. Every channel holds a bitmap texture "old.png", switched on, with
    // amount 1.
    StdMat2* UnlistedMaterial() {
        StdMat2* material = NewDefaultStdMat();
        // The extra reference keeps the material alive for the whole test, whatever nodes do with
        // it; TearDown drops it.
        material->HoldRef();
        materials.push_back(material);
        // Every standard map ID gets its own bitmap named "old.png", so any later change of file
        // name shows.
        for (int id = 0; id < NTEXMAPS; ++id) {
            BitmapTex* bitmap = NewDefaultBitmapTex();
            bitmap->SetMapName("old.png");
            material->SetSubTexmap(material->StdIDToChannel(id), bitmap);
        }
        return material;
    }

    // A Standard material in no list whose shader the host could not create: the material's own
    // allocation succeeds, every one after it fails.
    StdMat2* MaterialWithoutShader() {
        // Memory is taken first with the class's operator new while allocation still works. Host
        // allocations then fail only while the constructor runs, so the shader it would create is
        // never made. Allocation is restored before the reference is taken.
        void* storage = StdMat2::operator new(sizeof(StdMat2));
        SetHostAllocationFailure(true);
        auto* material = new (storage) StdMat2;
        SetHostAllocationFailure(false);
        material->HoldRef();
        materials.push_back(material);
        return material;
    }

    void Write(const Bytes& file) {
        // Truncates and writes in binary; the temporary stream closes at the end of the statement,
        // before the import opens the file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    }

    // Every import through this helper must delete the return file, whatever the file held.
    void Import(const Bytes& file) {
        Write(file);
        ImportReturnFile(record, path.c_str());
        EXPECT_FALSE(std::filesystem::exists(path)) << "the return file was not deleted";
    }

    static IDerivedObject* Derived(INode* node) {
        Object* obj = node->GetObjectRef();
        // An untouched node's reference is the base object itself, so this gives null; after a UV
        // import the node references a derived object that wraps the base.
        return obj->SuperClassID() == GEN_DERIVOB_CLASS_ID ? static_cast<IDerivedObject*>(obj) : nullptr;
    }

    // The coordinates held by the UV modifier at stack index i of the node.
    static std::vector<Point3> ModifierCoordinates(INode* node, int i) {
        // Stack index 0 is the top of the stack, where the tests expect the import to put its
        // modifier.
        IDerivedObject* derived = Derived(node);
        EXPECT_NE(derived, nullptr);
        if (!derived || i >= derived->NumModifiers() ||
            derived->GetModifier(i)->ClassID() != UVW_MODIFIER_CLASS_ID) {
            ADD_FAILURE() << "no UV modifier at stack index " << i;
            return {};
        }
        // The modifier keeps numFaces faces of three points each in its local mod data; a modifier
        // without faces has a null uvw and gives an empty vector.
        const auto* data = static_cast<const UVWLocalModData*>(derived->GetModContext(i)->localData);
        if (!data || !data->uvw)
            return {};
        return std::vector<Point3>(data->uvw, data->uvw + 3 * data->numFaces);
    }

    // Channel 1 of the node's evaluated mesh.
    static std::vector<Point3> EvaluatedCoordinates(INode* node) {
        // Evaluates the whole stack at time 0; a result that is not a TriObject gives an empty
        // vector, which no expected value matches.
        const ObjectState& state = node->EvalWorldState(0);
        if (!state.obj || !state.obj->IsSubClassOf(triObjectClassID))
            return {};
        const Mesh& mesh = static_cast<TriObject*>(state.obj)->mesh;
        // Channel 1 texture vertices; after a UV import there is one for each face corner, 6 for
        // two faces.
        return std::vector<Point3>(mesh.tVerts, mesh.tVerts + mesh.numTVerts);
    }

    // The node keeps the same object and it is not wrapped, so no modifier was added.
    static void ExpectUntouched(INode* node, Object* object) {
        EXPECT_EQ(node->GetObjectRef(), object) << "the node's object was replaced";
        EXPECT_EQ(Derived(node), nullptr);
    }

    // Its root node is the scene, and its redraw count is read by the tests.
    Interface ip;
    // The export record that ImportReturnFile reads: the host interface and the lists of entries.
    UtilityRecord record;
    std::vector<StdMat2*> materials;
    std::string path;
};

// ---------------------------------------------------------------------------------------------------
// Texture coordinates
// ---------------------------------------------------------------------------------------------------

TEST_F(ReturnImport, PutsTheCoordinatesOnTopOfANewDerivedObjectAndEvaluatesThem) {
    INode* node = ExportedMesh(2);
    Object* base = node->GetObjectRef();
    // Counted just before the import, so the expectation below checks that the import redraws
    // exactly once.
    const int redraws = ip.RedrawCount();
    Import(UVChunk(KeyOf(node), Coordinates(2, 10.0f)) + endChunk);

    IDerivedObject* derived = Derived(node);
    ASSERT_NE(derived, nullptr) << "the object was not wrapped in a derived object";
    // The derived object wraps the object the node had, not another one.
    EXPECT_EQ(derived->GetObjRef(), base);
    ASSERT_EQ(derived->NumModifiers(), 1);
    EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(2, 10.0f));
    EXPECT_EQ(ip.RedrawCount(), redraws + 1);

    // Evaluating the node shows that the modifier's coordinates reach the mesh: 2 faces give 6
    // texture vertices.
    const ObjectState& state = node->EvalWorldState(0);
    ASSERT_TRUE(state.obj && state.obj->IsSubClassOf(triObjectClassID));
    const Mesh& mesh = static_cast<TriObject*>(state.obj)->mesh;
    ASSERT_EQ(mesh.numTVerts, 6);
    EXPECT_EQ(std::vector<Point3>(mesh.tVerts, mesh.tVerts + 6), Coordinates(2, 10.0f));
}

TEST_F(ReturnImport, ReplacesTheUVModifierOnTopInsteadOfStackingASecondOne) {
    INode* node = ExportedMesh(1);
    Import(UVChunk(KeyOf(node), Coordinates(1, 1.0f)) + endChunk);
    // A second import replaces the data of the UV modifier on top instead of stacking another.
    Import(UVChunk(KeyOf(node), Coordinates(1, 2.0f)) + endChunk);
    ASSERT_EQ(Derived(node)->NumModifiers(), 1);
    EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(1, 2.0f));

    // Two chunks for one node in one file: the later one is the one kept.
    Import(UVChunk(KeyOf(node), Coordinates(1, 3.0f)) + UVChunk(KeyOf(node), Coordinates(1, 4.0f)) +
           endChunk);
    ASSERT_EQ(Derived(node)->NumModifiers(), 1) << "two chunks for one node in one file";
    EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(1, 4.0f));
}

TEST_F(ReturnImport, KeepsAUVModifierLowerInTheStackAndAddsANewOneOnTop) {
    INode* node = ExportedMesh(1);
    Import(UVChunk(KeyOf(node), Coordinates(1, 1.0f)) + endChunk);
    // OtherModifier goes to index 0, above the first UV modifier, which is then no longer on top.
    Derived(node)->AddModifier(new OtherModifier, nullptr, 0);
    // Only a UV modifier on top is replaced, so a new one goes above OtherModifier; from the top
    // the stack is new UV, OtherModifier, old UV.
    Import(UVChunk(KeyOf(node), Coordinates(1, 2.0f)) + endChunk);

    IDerivedObject* derived = Derived(node);
    ASSERT_EQ(derived->NumModifiers(), 3);
    EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(1, 2.0f));
    EXPECT_EQ(derived->GetModifier(1)->ClassID(), Class_ID(0x1234, 0x5678));
    EXPECT_EQ(ModifierCoordinates(node, 2), Coordinates(1, 1.0f));
}

TEST_F(ReturnImport, AChunkWithoutFacesAddsAModifierWithEmptyData) {
    INode* node = ExportedMesh(1);
    // An empty vector gives a face count of 0 and no points.
    Import(UVChunk(KeyOf(node), {}) + endChunk);
    ASSERT_NE(Derived(node), nullptr);
    ASSERT_EQ(Derived(node)->NumModifiers(), 1);
    const auto* data = static_cast<const UVWLocalModData*>(Derived(node)->GetModContext(0)->localData);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->numFaces, 0);
    EXPECT_EQ(data->uvw, nullptr);
}

TEST_F(ReturnImport, AppliesCoordinatesToAnInstanceNodeOfTheExport) {
    INode* master = ExportedMesh(1);
    // The instance has a mesh of its own, so only the instance node is changed and the master
    // stays unwrapped.
    INode* instance = MeshNode(1);
    List(record.instanceList, instance, reinterpret_cast<UINT_PTR>(master));
    Import(UVChunk(KeyOf(instance), Coordinates(1, 5.0f)) + endChunk);
    EXPECT_EQ(ModifierCoordinates(instance, 0), Coordinates(1, 5.0f));
    EXPECT_EQ(Derived(master), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Instances: nodes that share one object
// ---------------------------------------------------------------------------------------------------

TEST_F(ReturnImport, CoordinatesForOneInstanceReachEveryNodeThatSharesItsObject) {
    // Each round builds a fresh group of three two-face nodes and keys the chunk to the master,
    // then to each instance in turn; each time every node must end up on one derived object.
    for (int keyed = 0; keyed < 3; ++keyed) {
        SCOPED_TRACE("chunk keyed to node " + std::to_string(keyed) + " of the group");
        const std::vector<INode*> group = ExportedInstances(3, 2);
        Object* base = group[0]->GetObjectRef();
        Import(UVChunk(KeyOf(group[keyed]), Coordinates(2, 10.0f)) + endChunk);

        IDerivedObject* derived = Derived(group[0]);
        ASSERT_NE(derived, nullptr);
        EXPECT_EQ(derived->GetObjRef(), base);
        EXPECT_EQ(derived->NumModifiers(), 1);
        for (INode* node : group) {
            // Every node of the group must reference that one derived object, so they remain
            // instances.
            EXPECT_EQ(node->GetObjectRef(), derived) << "the nodes are no longer instances";
            EXPECT_EQ(EvaluatedCoordinates(node), Coordinates(2, 10.0f));
        }
    }
}

TEST_F(ReturnImport, InstancesKeepOneUVModifierOnTopAndTheLaterChunkWins) {
    const std::vector<INode*> group = ExportedInstances(3, 1);
    Import(UVChunk(KeyOf(group[0]), Coordinates(1, 1.0f)) + endChunk);
    IDerivedObject* derived = Derived(group[0]);
    ASSERT_NE(derived, nullptr);
    // A second file keys chunks to the other two nodes: the modifier on top is replaced, and the
    // later chunk's coordinates win.
    Import(UVChunk(KeyOf(group[1]), Coordinates(1, 2.0f)) + UVChunk(KeyOf(group[2]), Coordinates(1, 3.0f)) +
           endChunk);
    ASSERT_EQ(derived->NumModifiers(), 1) << "a second exchange stacked a second modifier";
    EXPECT_EQ(ModifierCoordinates(group[0], 0), Coordinates(1, 3.0f));

    // With OtherModifier on top, the next import adds a UV modifier above it and leaves the older
    // one at index 2.
    derived->AddModifier(new OtherModifier, nullptr, 0);
    Import(UVChunk(KeyOf(group[1]), Coordinates(1, 4.0f)) + endChunk);
    ASSERT_EQ(derived->NumModifiers(), 3);
    EXPECT_EQ(ModifierCoordinates(group[0], 0), Coordinates(1, 4.0f));
    EXPECT_EQ(derived->GetModifier(1)->ClassID(), Class_ID(0x1234, 0x5678));
    EXPECT_EQ(ModifierCoordinates(group[0], 2), Coordinates(1, 3.0f)) << "the lower UV modifier moved";
    for (INode* node : group) {
        EXPECT_EQ(node->GetObjectRef(), derived);
        EXPECT_EQ(EvaluatedCoordinates(node), Coordinates(1, 4.0f));
    }
}

TEST_F(ReturnImport, ANodeWithAnObjectOfItsOwnIsNotTakenIntoAGroup) {
    const std::vector<INode*> group = ExportedInstances(2, 1);
    INode* alone = ExportedMesh(1);
    Object* own = alone->GetObjectRef();
    // alone is also an exported one-face mesh, yet it does not share the group's object, so the
    // group's chunk leaves it untouched.
    Import(UVChunk(KeyOf(group[0]), Coordinates(1, 1.0f)) + endChunk);
    ExpectUntouched(alone, own);

    // Its own chunk then wraps its own object and leaves the group's coordinates as they were.
    Import(UVChunk(KeyOf(alone), Coordinates(1, 2.0f)) + endChunk);
    ASSERT_NE(Derived(alone), nullptr);
    EXPECT_EQ(Derived(alone)->GetObjRef(), own);
    EXPECT_EQ(ModifierCoordinates(alone, 0), Coordinates(1, 2.0f));
    for (INode* node : group)
        EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(1, 1.0f));
}

// ---------------------------------------------------------------------------------------------------
// The scene changed while the painting application worked
// ---------------------------------------------------------------------------------------------------

TEST_F(ReturnImport, ChunksForNodesThatLeftTheSceneAreSkipped) {
    INode* deleted = ExportedMesh(1);
    INode* detached = ExportedMesh(1);
    INode* kept = ExportedMesh(1);
    // The key is taken before the delete; afterwards it is only a number that no node in the scene
    // has.
    const uint64_t deletedKey = KeyOf(deleted);
    Object* detachedObject = detached->GetObjectRef();
    delete deleted;
    // Detached from the tree but still alive, so its key names a live node that is no longer in
    // the scene.
    detached->Detach();
    Import(UVChunk(deletedKey, Coordinates(1, 1.0f)) + UVChunk(KeyOf(detached), Coordinates(1, 2.0f)) +
           UVChunk(KeyOf(kept), Coordinates(1, 3.0f)) + endChunk);
    ExpectUntouched(detached, detachedObject);
    EXPECT_EQ(ModifierCoordinates(kept, 0), Coordinates(1, 3.0f));
    // The test owns the node once it is detached, so it deletes it here.
    delete detached;
}

// The master of an instance group deleted during the wait: the instances that still share its object
// take the coordinates that came back for it, as their material takes the texture painted for them.
TEST_F(ReturnImport, CoordinatesForADeletedMasterReachTheNodesThatStillShareItsObject) {
    MeshNode(1); // the instances' parent: deleting the master does not take them along
    const std::vector<INode*> group = ExportedInstances(3, 2);
    Object* base = group[0]->GetObjectRef();
    const uint64_t masterKey = KeyOf(group[0]);
    // masterKey now names no live node; the chunk must still reach the two instances that share
    // base.
    delete group[0];
    Import(UVChunk(masterKey, Coordinates(2, 10.0f)) + endChunk);
    ASSERT_NE(Derived(group[1]), nullptr);
    EXPECT_EQ(Derived(group[1])->GetObjRef(), base);
    for (INode* node : {group[1], group[2]}) {
        EXPECT_EQ(node->GetObjectRef(), Derived(group[1])) << "the nodes are no longer instances";
        EXPECT_EQ(EvaluatedCoordinates(node), Coordinates(2, 10.0f));
    }
}

// The modifier keeps the coordinates of the faces the mesh has, however many faces the chunk claims.
TEST_F(ReturnImport, AUVChunkKeepsTheCoordinatesOfTheMeshsFacesOnly) {
    // Each case gives mesh faces, faces in the chunk and faces kept. A 2000-face chunk for a
    // 2-face mesh keeps its first 6 points, and a 1-face chunk for a 3-face mesh keeps just that
    // face, 3 points.
    const struct { int meshFaces, chunkFaces, kept; } cases[] = {{2, 2000, 2}, {2, 3, 2}, {3, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.chunkFaces) + " faces for a mesh of " + std::to_string(c.meshFaces));
        INode* node = ExportedMesh(c.meshFaces);
        Import(UVChunk(KeyOf(node), Coordinates(c.chunkFaces, 1.0f)) + endChunk);
        EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(c.kept, 1.0f));
    }
}

// An exchange holds what it exported: a material that the user frees during the wait stays alive, so
// that no material made meanwhile can take its address, and the import skips it as one no node uses.
TEST_F(ReturnImport, AnExchangeHoldsItsMaterialsAndObjectsUntilItEnds) {
    INode* node = ExportedMesh(1);
    StdMat2* freed = NewDefaultStdMat();
    ExportedMaterial(record.objectList, freed);
    Object* object = node->GetObjectRef();
    const int objectHolders = object->HolderCount();
    MaterialChange change;
    change.mask = RETURN_DIFFUSE_COLOR;
    {
        // The hold takes the lists out of the record and a reference to each listed object, as the
        // holder count rising by one shows; the import then reads its Record().
        ExchangeHold hold(record);
        EXPECT_EQ(record.objectList, nullptr) << "the lists belong to the exchange now";
        EXPECT_EQ(hold.Record().hostInterface, &ip);
        EXPECT_EQ(object->HolderCount(), objectHolders + 1);
        // With the material off its node, the hold is its only holder, so no node uses it and its
        // chunk must be skipped.
        node->SetMtl(nullptr);
        ASSERT_EQ(freed->HolderCount(), 1) << "freed during the wait";
        const Color before = freed->GetDiffuse(0);
        Write(MaterialChunk(KeyOf(freed), change) + UVChunk(KeyOf(node), Coordinates(1, 1.0f)) + endChunk);
        // Imported through the hold's record, since the fixture's record no longer has the lists.
        ImportReturnFile(hold.Record(), path.c_str());
        EXPECT_EQ(freed->GetDiffuse(0), before);
        EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(1, 1.0f));
    }
    // After the hold ends the node keeps its derived object; the count returns only once the undo
    // step's reference is gone too.
    EXPECT_EQ(Derived(node)->GetObjRef(), object);
    theHold.Reset(); // the import's undo step holds the object it replaced as well
    EXPECT_EQ(object->HolderCount(), objectHolders);
}

TEST_F(ReturnImport, ChunksForMaterialsThatNoNodeUsesAnyMoreAreSkipped) {
    // Freed: its node was given another material.
    ExportEntry* freedEntry = List(record.objectList, MeshNode(1), 0);
    // The entry is made with kind 0 and given its object afterwards, since the node is created
    // inside the call.
    freedEntry->kind = reinterpret_cast<UINT_PTR>(freedEntry->node->GetObjectRef());
    StdMat2* freed = NewDefaultStdMat();
    freedEntry->slots = new SlotCell{freed, nullptr};
    freedEntry->node->SetMtl(freed);
    StdMat2* replacement = UnlistedMaterial();
    // The node moves to replacement, which must not take freed's changes.
    freedEntry->node->SetMtl(replacement);
    // Freed with its node.
    ExportEntry* goneEntry = List(record.objectList, MeshNode(1), 0);
    StdMat2* gone = NewDefaultStdMat();
    goneEntry->slots = new SlotCell{gone, nullptr};
    goneEntry->node->SetMtl(gone);
    // The node is deleted with its material still set; gone's key remains only as a number.
    delete goneEntry->node;
    // Alive, but taken off its node.
    StdMat2* unused = ExportedMaterial();
    // ExportedMaterial prepended its entry, so the list head's node is the one using unused.
    record.objectList->node->SetMtl(nullptr);
    // Still used, as a sub-material.
    StdMat2* sub = ExportedMaterial();
    Mtl* multi = NewMultiMtl(2);
    // sub is used only as sub-material 1 of a multi material on its node, and its chunk must still
    // apply.
    multi->SetSubMtl(1, sub);
    record.objectList->node->SetMtl(multi);

    const MaterialState replacementBefore = StateOf(*replacement);
    const MaterialState unusedBefore = StateOf(*unused);
    MaterialChange change;
    // Every field is selected, so any material the chunks reached would change.
    change.mask = 0xFFFFFFFF;
    Import(MaterialChunk(KeyOf(freed), change) + MaterialChunk(KeyOf(gone), change) +
           MaterialChunk(KeyOf(unused), change) + MaterialChunk(KeyOf(sub), change) + endChunk);
    EXPECT_EQ(StateOf(*replacement), replacementBefore);
    EXPECT_EQ(StateOf(*unused), unusedBefore);
    EXPECT_EQ(sub->GetDiffuse(0), change.diffuse) << "a sub-material in use was skipped";
}

TEST_F(ReturnImport, IgnoresKeysThatNameNoNodeOrMaterialOfTheExport) {
    INode* listed = ExportedMesh(1);
    INode* unlisted = MeshNode(1);
    INode* transformOnly = MeshNode(1);
    List(record.objectList, transformOnly, nullEntry);
    INode* light = MeshNode(1);
    List(record.objectList, light, lightEntry);
    StdMat2* material = ExportedMaterial();
    StdMat2* unlistedMaterial = UnlistedMaterial();
    const MaterialState materialBefore = StateOf(*material);
    const MaterialState unlistedBefore = StateOf(*unlistedMaterial);
    Object* objects[] = {listed->GetObjectRef(), unlisted->GetObjectRef(), transformOnly->GetObjectRef(),
                         light->GetObjectRef()};
    MaterialChange change;
    change.mask = 0xFFFFFFFF;

    // UV keys that name no listed mesh or instance node: an unlisted node, nodes listed as
    // transform-only and as a light, a material, a listed node's object, and plain numbers.
    const uint64_t foreignKeys[] = {KeyOf(unlisted),   KeyOf(transformOnly),
                                    KeyOf(light),      KeyOf(material),
                                    KeyOf(objects[0]), 0,
                                    0xDEADBEEFCAFEull, ~0ull};
    Bytes file;
    for (uint64_t key : foreignKeys)
        file = file + UVChunk(key, Coordinates(1, 1.0f));
    // Material keys found in no slot: an unlisted material, a listed node, and plain numbers.
    for (uint64_t key : {KeyOf(unlistedMaterial), KeyOf(listed), uint64_t(0), uint64_t(0x1000), ~uint64_t(0)})
        file = file + MaterialChunk(key, change);
    Import(file + endChunk);

    // Even listed is untouched: only its object's address was used as a key.
    ExpectUntouched(listed, objects[0]);
    ExpectUntouched(unlisted, objects[1]);
    ExpectUntouched(transformOnly, objects[2]);
    ExpectUntouched(light, objects[3]);
    EXPECT_EQ(StateOf(*material), materialBefore);
    EXPECT_EQ(StateOf(*unlistedMaterial), unlistedBefore);
}

TEST_F(ReturnImport, AReturnFileThatIsStillTheExchangeFileChangesNothing) {
    INode* node = ExportedMesh(1);
    Object* object = node->GetObjectRef();
    StdMat2* material = ExportedMaterial();
    const MaterialState before = StateOf(*material);
    Bytes file;
    // IDs of the exchange file that the export writes, each keyed to the node with a UV payload;
    // none of them is a return chunk.
    for (uint32_t id :
         {CHUNK_ENVIRONMENT, CHUNK_MATERIAL_LIST, CHUNK_MESH, CHUNK_NULL, CHUNK_VIEW, CHUNK_INSTANCE})
        file = file + Chunk(id, KeyOf(node), UVPayload(1, Coordinates(1, 1.0f)), "node");
    // MaterialChange{0xFFFFFFFF} sets only the mask, and the other fields keep their defaults.
    Import(file + Chunk(CHUNK_MATERIAL, KeyOf(material), MaterialChange{0xFFFFFFFF}.Payload()) + endChunk);
    ExpectUntouched(node, object);
    EXPECT_EQ(StateOf(*material), before);
}

// The reference painter's copies keep the read-only attribute of the file they were copied from.
TEST_F(ReturnImport, AReadOnlyReturnFileIsAppliedAndDeleted) {
    INode* node = ExportedMesh(1);
    Write(UVChunk(KeyOf(node), Coordinates(1, 1.0f)) + endChunk);
    using std::filesystem::perms;
    // Removes every write permission, leaving a read-only file that the import must still apply
    // and delete.
    std::filesystem::permissions(path, perms::owner_write | perms::group_write | perms::others_write,
                                 std::filesystem::perm_options::remove);
    ImportReturnFile(record, path.c_str());
    EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(1, 1.0f));
    EXPECT_FALSE(std::filesystem::exists(path)) << "the read-only return file stays for the next exchange";
}

#ifndef _WIN32
// Every 24 zero bytes would be a header of an unknown chunk: the import must still end.
TEST_F(ReturnImport, AReturnFileThatNeverEndsAppliesNothingAndEnds) {
    INode* node = ExportedMesh(1);
    Object* object = node->GetObjectRef();
    // The path leads to an endless run of zero bytes; the import must stop reading, apply nothing
    // and return.
    std::filesystem::create_symlink("/dev/zero", path);
    ImportReturnFile(record, path.c_str());
    ExpectUntouched(node, object);
}
#endif

TEST_F(ReturnImport, AMissingFileIsRedrawnAndChangesNothing) {
    const int redraws = ip.RedrawCount();
    // No file at the path: the import still redraws once and leaves no file behind.
    ImportReturnFile(record, path.c_str());
    EXPECT_EQ(ip.RedrawCount(), redraws + 1);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// ---------------------------------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------------------------------

TEST_F(ReturnImport, EachMaskBitChangesItsOwnTargetOnly) {
    // The default change, in which every field differs from a new material's; each case below
    // selects some of its fields.
    const MaterialChange change;
    struct Case {
        uint32_t bit;
        std::function<void(MaterialState&)> expect;
    };
    // Builders of expected-state edits for one channel: its amount, its switch turned off, or a
    // new file name.
    auto amount = [](int id, float value) {
        return [=](MaterialState& s) { s.channels[id].amount = value; };
    };
    auto switchedOff = [](int id) {
        return [=](MaterialState& s) {
            s.channels[id].enabled = FALSE;
            // A map that is present but switched off reads as state 1.
            s.channels[id].state = 1;
        };
    };
    auto file = [](int id, const char* name) {
        // The channel's existing bitmap takes the name and shows in the viewport; the switch state
        // is kept.
        return [=](MaterialState& s) {
            s.channels[id].mapName = name;
            s.channels[id].display = TRUE;
        };
    };
    // Covers no bit and each of the 32 bits. Three bits expect no change: 0x02000000, because a
    // new material's shader has its self-illumination colour off, and 0x40000000 and 0x80000000,
    // which name no field.
    const Case cases[] = {
        {0x00000000, [](MaterialState&) {}},
        {0x00000001, [&](MaterialState& s) { s.diffuse = change.diffuse; }},
        {0x00000002, amount(ID_DI, change.diffuseAmount)},
        {0x00000008, switchedOff(ID_DI)},
        {0x00000004, file(ID_DI, "diffuse.png")},
        {0x00000010, [&](MaterialState& s) { s.specular = change.specular; }},
        {0x00000020, amount(ID_SP, change.specularAmount)},
        {0x00000400, switchedOff(ID_SP)},
        {0x00000040, file(ID_SP, "specular.png")},
        {0x00000080,
         [](MaterialState& s) {
             s.shading = SHADE_METAL;
             s.channels[ID_SP] = ChannelState{}; // the metal shader has no specular channel
         }},
        {0x00000100, [&](MaterialState& s) { s.specularLevel = change.specularLevel; }},
        {0x00000200, [&](MaterialState& s) { s.glossiness = change.glossiness; }},
        {0x00000800, switchedOff(ID_BU)},
        {0x00001000, amount(ID_BU, change.bumpAmount)},
        {0x00002000, file(ID_BU, "bump.png")},
        {0x00004000, switchedOff(ID_RL)},
        {0x00008000, amount(ID_RL, change.reflectionAmount)},
        {0x00010000, file(ID_RL, "reflection.png")},
        {0x00020000, switchedOff(ID_DP)},
        {0x00040000, amount(ID_DP, change.displacementAmount)},
        {0x00080000, file(ID_DP, "displacement.png")},
        {0x00100000, switchedOff(ID_FI)},
        {0x00200000, amount(ID_FI, change.filterAmount)},
        {0x00400000, file(ID_FI, "filter.png")},
        {0x00800000, switchedOff(ID_OP)},
        {0x01000000, file(ID_OP, "opacity.png")},
        {0x02000000, [](MaterialState&) {}}, // the shader's self-illumination colour is off
        {0x04000000, [&](MaterialState& s) { s.selfIllum = change.selfIllumAmount; }},
        {0x08000000, amount(ID_SI, change.selfIllumMapAmount)},
        {0x10000000, switchedOff(ID_SI)},
        {0x20000000, file(ID_SI, "selfillum.png")},
        {0x40000000, [](MaterialState&) {}},
        {0x80000000, [](MaterialState&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mask 0x" << std::hex << c.bit);
        // A fresh material for each case, so one bit's change cannot reach the next case's
        // expectation.
        StdMat2* material = ExportedMaterial();
        MaterialState expected = StateOf(*material);
        c.expect(expected);
        MaterialChange selected = change;
        selected.mask = c.bit;
        Import(MaterialChunk(KeyOf(material), selected) + endChunk);
        EXPECT_EQ(StateOf(*material), expected);
    }
}

TEST_F(ReturnImport, SelfIlluminationColourOrAmountFollowsTheShadersColourSwitch) {
    const MaterialChange change;
    struct Case {
        BOOL colourOn;
        uint32_t mask;
        bool colourApplied;
        bool amountApplied;
    };
    // With the colour on, bit 0x02000000 sets the shader's colour and 0x04000000 is ignored. With
    // the colour off it is the reverse. When both bits are set, the shader's switch picks which
    // one applies.
    const Case cases[] = {
        {TRUE, 0x02000000, true, false},   {TRUE, 0x04000000, false, false}, {TRUE, 0x06000000, true, false},
        {FALSE, 0x02000000, false, false}, {FALSE, 0x04000000, false, true}, {FALSE, 0x06000000, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "colour on " << c.colourOn << ", mask 0x" << std::hex << c.mask);
        StdMat2* material = ExportedMaterial();
        material->GetShader()->SetSelfIllumClrOn(c.colourOn);
        MaterialChange selected = change;
        selected.mask = c.mask;
        Import(MaterialChunk(KeyOf(material), selected) + endChunk);
        EXPECT_EQ(material->GetShader()->GetSelfIllumClr(0) == change.selfIllumColour, c.colourApplied);
        EXPECT_EQ(material->GetSelfIllum(0) == change.selfIllumAmount, c.amountApplied);
    }
}

TEST_F(ReturnImport, AMaterialWithoutAShaderSkipsTheShadersFieldsUntilAChunkSelectsTheShading) {
    INode* node = MeshNode(1);
    StdMat2* material =
        ExportedMaterial(List(record.objectList, node, reinterpret_cast<UINT_PTR>(node->GetObjectRef())),
                         MaterialWithoutShader());
    // The constructor could not make a shader, so the material starts without one.
    ASSERT_EQ(material->GetShader(), nullptr);
    MaterialChange change;
    change.mask = 0xFFFFFFFF & ~0x80u; // every field but the shading
    // The shader's fields are skipped, while material fields such as diffuse, specular and the
    // self-illumination amount still apply.
    Import(MaterialChunk(KeyOf(material), change) + endChunk);
    EXPECT_EQ(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetDiffuse(0), change.diffuse);
    EXPECT_EQ(material->GetSpecular(0), change.specular);
    EXPECT_EQ(material->GetSelfIllum(0), change.selfIllumAmount) << "no shader: no self-illumination colour";

    // The shading comes before the shader's fields in a chunk: they then reach the new shader.
    change.mask = 0xFFFFFFFF;
    // The chunk's shading field, metal = 1, creates the shader, and the fields after it in the
    // same chunk reach it.
    Import(MaterialChunk(KeyOf(material), change) + endChunk);
    ASSERT_NE(material->GetShader(), nullptr);
    EXPECT_EQ(material->GetShading(), SHADE_METAL);
    EXPECT_EQ(material->GetShader()->GetSpecularLevel(0), change.specularLevel);
    EXPECT_EQ(material->GetShader()->GetGlossiness(0), change.glossiness);
}

TEST_F(ReturnImport, FieldsOfAChannelTheMaterialLacksAreSkipped) {
    // The first chunk selects the metal shader, which has no specular channel: the specular fields of
    // the second chunk are skipped, and the channel keeps its amount, switch and bitmap.
    StdMat2* material = ExportedMaterial();
    MaterialChange metal;
    metal.mask = 0x80;
    MaterialChange specular;
    specular.mask = 0x20 | 0x400 | 0x40;
    // Both chunks are in one file with metal first, so the specular channel is gone when the
    // second chunk's specular fields are read.
    Import(MaterialChunk(KeyOf(material), metal) + MaterialChunk(KeyOf(material), specular) + endChunk);
    ASSERT_EQ(material->StdIDToChannel(ID_SP), -1);
    // Back to Blinn to read the specular channel as the material had it: amount 1, switched on,
    // "old.png".
    material->SetShading(SHADE_BLINN);
    const int channel = material->StdIDToChannel(ID_SP);
    EXPECT_EQ(material->GetTexmapAmt(channel, 0), 1.0f);
    EXPECT_TRUE(material->MapEnabled(channel));
    EXPECT_STREQ(static_cast<BitmapTex*>(material->GetSubTexmap(channel))->GetMapName(), "old.png");
}

TEST_F(ReturnImport, FieldsApplyInTheirStoredOrder) {
    // A switch comes before its file (diffuse fields 4 and 5, bump fields 13 and 15): the switch turns
    // the empty channel off, then the file puts a new bitmap into it, which switches it on again.
    StdMat2* material = ExportedMaterial();
    // Both channels are emptied first, so the switch acts on an empty channel.
    for (int id : {ID_DI, ID_BU})
        material->SetSubTexmap(material->StdIDToChannel(id), nullptr);
    MaterialChange change;
    // Diffuse switch 0x8 and file 0x4, bump switch 0x800 and file 0x2000; the switch values in the
    // change are 0.
    change.mask = 0x8 | 0x4 | 0x800 | 0x2000;
    Import(MaterialChunk(KeyOf(material), change) + endChunk);
    for (int id : {ID_DI, ID_BU}) {
        const int channel = material->StdIDToChannel(id);
        // State 2 is a map present and switched on, against 1 for present and off.
        EXPECT_EQ(material->GetMapState(channel), 2) << "standard map ID " << id;
    }
}

TEST_F(ReturnImport, AppliesToMaterialsInSlotsOfInstanceEntries) {
    INode* master = ExportedMesh(1);
    // The material sits in the slot of an instance entry, on a node that has its own mesh.
    StdMat2* material =
        ExportedMaterial(List(record.instanceList, MeshNode(1), reinterpret_cast<UINT_PTR>(master)));
    MaterialChange change;
    change.mask = 0x1;
    Import(MaterialChunk(KeyOf(material), change) + endChunk);
    EXPECT_EQ(material->GetDiffuse(0), change.diffuse);
}

// ---------------------------------------------------------------------------------------------------
// ApplyChannelTexture
// ---------------------------------------------------------------------------------------------------

// ApplyChannelTexture with a new bitmap texture to spare; whether the spare was taken (else it is freed).
bool PutChannelTexture(StdMat2* material, int standardId, const char* fileName) {
    BitmapTex* spare = NewDefaultBitmapTex();
    // The call clears spare when it takes the bitmap, as the check after it reads; a spare it did
    // not take is deleted here.
    ApplyChannelTexture(material, standardId, fileName, spare);
    if (spare)
        spare->DeleteThis();
    return spare == nullptr;
}

TEST_F(ReturnImport, ChannelTextureGoesIntoTheBitmapTheChannelHolds) {
    StdMat2* material = UnlistedMaterial();
    const int channel = material->StdIDToChannel(ID_DI);
    Texmap* bitmap = material->GetSubTexmap(channel);
    // Switched off first, to show that the call leaves the map switch as it finds it.
    material->EnableMap(channel, FALSE);
    EXPECT_FALSE(PutChannelTexture(material, ID_DI, "C:\\paint\\new.png"));
    EXPECT_EQ(material->GetSubTexmap(channel), bitmap);
    EXPECT_STREQ(static_cast<BitmapTex*>(bitmap)->GetMapName(), "C:\\paint\\new.png");
    EXPECT_TRUE(static_cast<BitmapTex*>(bitmap)->TexDisplayActive());
    EXPECT_EQ(material->GetMapState(channel), 1) << "the map switch was touched";
}

TEST_F(ReturnImport, ChannelTextureReplacesAnEmptyChannelOrAMapOfAnotherKind) {
    StdMat2* material = UnlistedMaterial();
    const int diffuse = material->StdIDToChannel(ID_DI);
    const int bump = material->StdIDToChannel(ID_BU);
    material->SetSubTexmap(diffuse, nullptr);
    // Diffuse is emptied and bump holds a checker map; both must take the spare bitmap.
    material->SetSubTexmap(bump, NewCheckerTex());
    for (int id : {ID_DI, ID_BU}) {
        EXPECT_TRUE(PutChannelTexture(material, id, "painted.png"));
        Texmap* map = material->GetSubTexmap(material->StdIDToChannel(id));
        ASSERT_NE(map, nullptr);
        ASSERT_EQ(map->ClassID(), Class_ID(BMTEX_CLASS_ID, 0)) << "standard map ID " << id;
        EXPECT_STREQ(static_cast<BitmapTex*>(map)->GetMapName(), "painted.png");
        EXPECT_TRUE(static_cast<BitmapTex*>(map)->TexDisplayActive());
    }
}

TEST_F(ReturnImport, ChannelTextureForAChannelTheMaterialLacksDoesNothing) {
    StdMat2* material = UnlistedMaterial();
    // The metal shader has no specular channel.
    material->SetShading(SHADE_METAL);
    const MaterialState before = StateOf(*material);
    EXPECT_FALSE(PutChannelTexture(material, ID_SP, "painted.png"));
    EXPECT_EQ(StateOf(*material), before);
}

// ---------------------------------------------------------------------------------------------------
// Crafted return files: a chunk whose fields do not fit in it changes nothing
// ---------------------------------------------------------------------------------------------------

TEST_F(ReturnImport, UVChunksWhoseFieldsDoNotFitAreSkippedAndTheNextChunkStillApplies) {
    INode* bad = ExportedMesh(1);
    INode* good = ExportedMesh(1);
    Object* badObject = bad->GetObjectRef();
    const uint64_t key = KeyOf(bad);
    const std::vector<Point3> oneFace = Coordinates(1, 1.0f);
    Bytes cutShort = UVPayload(1, oneFace);
    // Drops the last byte of the last point.
    cutShort.pop_back();
    struct Case {
        const char* what;
        Bytes chunk;
    };
    // Each case is followed by a valid chunk for good, which must still apply. 0x071C71C8 faces at
    // 36 bytes a face is 2^32 + 32, which wraps to 32 in 32 bits. The "no face count" body is 3
    // bytes: the empty name's zero plus two. The last case's size of 4 holds "name" with no
    // terminator.
    const Case cases[] = {
        {"negative face count", Chunk(CHUNK_RETURN_UV, key, UVPayload(-1, oneFace))},
        {"more faces than coordinates", Chunk(CHUNK_RETURN_UV, key, UVPayload(2, oneFace))},
        {"huge face count", Chunk(CHUNK_RETURN_UV, key, UVPayload(0x7FFFFFFF, oneFace))},
        {"face count whose bytes wrap 32 bits", Chunk(CHUNK_RETURN_UV, key, UVPayload(0x071C71C8, oneFace))},
        {"no face count", Chunk(CHUNK_RETURN_UV, key, {1, 0})},
        {"coordinates cut short", Chunk(CHUNK_RETURN_UV, key, cutShort)},
        {"name of 255 characters", Chunk(CHUNK_RETURN_UV, key, UVPayload(1, oneFace), std::string(255, 'n'))},
        {"name running past the chunk", Header(CHUNK_RETURN_UV, key, 4) + Bytes{'n', 'a', 'm', 'e'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Import(c.chunk + UVChunk(KeyOf(good), Coordinates(1, 7.0f)) + endChunk);
        ExpectUntouched(bad, badObject);
        EXPECT_EQ(ModifierCoordinates(good, 0), Coordinates(1, 7.0f));
    }
}

TEST_F(ReturnImport, ATruncatedUVChunkAtTheEndOfTheFileIsSkipped) {
    INode* node = ExportedMesh(1000);
    Object* object = node->GetObjectRef();
    Bytes chunk = UVChunk(KeyOf(node), Coordinates(1000, 1.0f));
    // 1000 faces, with the last byte dropped and no end chunk, so the file ends inside the chunk.
    chunk.pop_back();
    Import(chunk);
    ExpectUntouched(node, object);
}

TEST_F(ReturnImport, MaterialChunksWhoseFieldsDoNotFitChangeNothing) {
    StdMat2* material = ExportedMaterial();
    const MaterialState before = StateOf(*material);
    MaterialChange all;
    all.mask = 0xFFFFFFFF;
    const Bytes payload = all.Payload();
    MaterialChange longName = all;
    // 255 characters must be rejected while 254 must fit, so a file name is at most 254 characters
    // plus its terminator.
    longName.reflectionFile = std::string(255, 'r');
    MaterialChange longest = all;
    longest.reflectionFile = std::string(254, 'r');
    Bytes truncated = MaterialChunk(KeyOf(material), all);
    truncated.pop_back();
    struct Case {
        const char* what;
        Bytes file;
    };
    // Dropping 15 bytes removes "selfillum.png" and its zero (14 bytes) and the last byte of the
    // self-illumination switch. Dropping 1 removes only the final zero. The truncated file ends
    // one byte short, without an end chunk.
    const Case cases[] = {
        {"no payload", Chunk(CHUNK_RETURN_MATERIAL, KeyOf(material), {}) + endChunk},
        {"mask only",
         Chunk(CHUNK_RETURN_MATERIAL, KeyOf(material), Bytes(payload.begin(), payload.begin() + 4)) +
             endChunk},
        {"cut before the last string",
         Chunk(CHUNK_RETURN_MATERIAL, KeyOf(material), Bytes(payload.begin(), payload.end() - 15)) +
             endChunk},
        {"last string without its terminator",
         Chunk(CHUNK_RETURN_MATERIAL, KeyOf(material), Bytes(payload.begin(), payload.end() - 1)) + endChunk},
        {"string of 255 characters", MaterialChunk(KeyOf(material), longName) + endChunk},
        {"file ending before the last terminator", truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Import(c.file);
        EXPECT_EQ(StateOf(*material), before);
    }
    // A 254-character name reaches the reflection channel's bitmap.
    Import(MaterialChunk(KeyOf(material), longest) + endChunk);
    EXPECT_EQ(static_cast<BitmapTex*>(material->GetSubTexmap(material->StdIDToChannel(ID_RL)))->GetMapName(),
              std::string(254, 'r'))
        << "a string of 254 characters fits";
}

TEST_F(ReturnImport, AMaterialChunkWhoseFieldsDoNotFitLeavesTheChunksAroundItWhole) {
    // The cut chunk selects every field and reads several file names before its fields run out: none
    // of them reaches its material, and the chunk after it still gets its own file name.
    StdMat2* first = ExportedMaterial();
    StdMat2* cut = ExportedMaterial();
    StdMat2* last = ExportedMaterial();
    const MaterialState cutBefore = StateOf(*cut);
    MaterialChange firstChange;
    firstChange.mask = RETURN_DIFFUSE_FILE | RETURN_SPECULAR_COLOR;
    firstChange.diffuseFile = "first.png";
    MaterialChange cutChange;
    cutChange.mask = 0xFFFFFFFF;
    MaterialChange lastChange = firstChange;
    lastChange.diffuseFile = "last.png";
    lastChange.specular = Color(0.9f, 0.1f, 0.5f);
    const Bytes cutPayload = cutChange.Payload();
    // The cut chunk loses 15 bytes as above, and last's chunk follows it directly.
    Import(MaterialChunk(KeyOf(first), firstChange) +
           Chunk(CHUNK_RETURN_MATERIAL, KeyOf(cut), Bytes(cutPayload.begin(), cutPayload.end() - 15)) +
           MaterialChunk(KeyOf(last), lastChange) + endChunk);
    EXPECT_EQ(StateOf(*cut), cutBefore);
    // first and last each show their own file name and specular colour, so the cut chunk consumed
    // nothing of last's chunk and passed nothing on.
    for (const auto& [material, change] : {std::pair(first, &firstChange), std::pair(last, &lastChange)}) {
        const MaterialState state = StateOf(*material);
        EXPECT_EQ(state.channels[ID_DI].mapName, change->diffuseFile);
        EXPECT_EQ(state.specular, change->specular);
    }
}

TEST_F(ReturnImport, ChunksOfOtherIdsAndNestedChunksAreNotApplied) {
    INode* node = ExportedMesh(1);
    Object* object = node->GetObjectRef();
    StdMat2* material = ExportedMaterial();
    const MaterialState before = StateOf(*material);
    MaterialChange all;
    all.mask = 0xFFFFFFFF;
    const Bytes uv = UVChunk(KeyOf(node), Coordinates(1, 1.0f));
    const Bytes mtl = MaterialChunk(KeyOf(material), all);
    Bytes file;
    // IDs other than the return chunk IDs, each with a payload that would apply to the node or to
    // the material.
    for (uint32_t id : {0u, 2u, 8u, 11u, 1000u, 0xFFFFFFFFu})
        file = file + Chunk(id, KeyOf(node), UVPayload(1, Coordinates(1, 1.0f))) +
               Chunk(id, KeyOf(material), all.Payload());
    // Return chunks nested inside a CHUNK_MATERIAL_LIST, and inside two levels of unknown chunks,
    // must not be applied.
    file = file + Chunk(CHUNK_MATERIAL_LIST, 0, uv + mtl) + Chunk(42, 0, Chunk(43, 0, uv));
    Import(file + endChunk);
    ExpectUntouched(node, object);
    EXPECT_EQ(StateOf(*material), before);
}

TEST_F(ReturnImport, ChunksNestedInAnAppliedChunkAreSkipped) {
    INode* node = ExportedMesh(1);
    INode* other = ExportedMesh(1);
    Object* otherObject = other->GetObjectRef();
    // After its UV payload the chunk holds a whole UV chunk for other, which must be skipped as
    // part of the outer chunk.
    Import(Chunk(CHUNK_RETURN_UV, KeyOf(node),
                 UVPayload(1, Coordinates(1, 3.0f)) + UVChunk(KeyOf(other), Coordinates(1, 9.0f))) +
           endChunk);
    EXPECT_EQ(ModifierCoordinates(node, 0), Coordinates(1, 3.0f));
    ExpectUntouched(other, otherObject);
}

} // namespace
