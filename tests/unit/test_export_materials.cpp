// The material section: one record per distinct Standard material, field by field.
#include "export_scenes.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"
#include "quillex/export/material_writer.h"

#include <gtest/gtest.h>

namespace {

// The key expected on a material chunk is the material's address, widened to 64 bits.
uint64_t KeyOf(const void* object) {
    return reinterpret_cast<uintptr_t>(object);
}

// Makes a bitmap texture with the given file name. That name is what the writer is expected to
// emit for the map.
Texmap* Bitmap(const char* fileName) {
    BitmapTex* map = NewDefaultBitmapTex();
    map->SetMapName(fileName);
    return map;
}

// Puts a map (or none) into the channel of a standard map ID, switched on or off, with an amount.
void SetChannel(StdMat2* material, int standardMapID, Texmap* map, bool on, float amount) {
    // Converts the standard map ID to the current shader's channel. The assertion ends the helper
    // when the shader has no such channel (-1).
    const int channel = material->StdIDToChannel(standardMapID);
    ASSERT_GE(channel, 0);
    // A null map leaves the channel's current map alone, but the on/off state and the amount are
    // still set.
    if (map)
        material->SetSubTexmap(channel, map);
    material->EnableMap(channel, on);
    material->SetTexmapAmt(channel, amount, 0);
}

class MaterialWriter : public ::testing::Test {
  protected:
    void SetUp() override { record = NewSceneRecord(); }
    void TearDown() override { ClearExportLists(record); }
    // Writes only this material to fileName and reads the file back. The file must hold exactly
    // two chunks, the first a CHUNK_MATERIAL keyed by the material's address. Returns that chunk's
    // payload, or empty bytes after recording a failure.
    Bytes Record(StdMat2* material, const std::string& fileName, std::string* name = nullptr) {
        const ExchangeFile file =
            WriteAndRead(fileName, [&](ChunkFile& out) { WriteMaterial(record, out, material); });
        EXPECT_EQ(file.error, "");
        if (file.chunks.size() != 2 || file.chunks[0].id != CHUNK_MATERIAL) {
            ADD_FAILURE() << "expected one CHUNK_MATERIAL";
            return {};
        }
        EXPECT_EQ(file.chunks[0].key, KeyOf(material));
        if (name)
            *name = file.chunks[0].name;
        return file.chunks[0].payload;
    }
    UtilityRecord record;
};

TEST_F(MaterialWriter, BlinnMaterialWithMapsInEveryState) {
    StdMat2* material = NewStandardMaterial("Painted");
    AddNode("Holder", nullptr)->SetMtl(material);
    material->SetDiffuse(Color(0.1f, 0.2f, 0.3f), 0);
    material->SetSpecular(Color(0.4f, 0.5f, 0.6f), 0);
    material->SetSelfIllum(0.25f, 0);
    material->GetShader()->SetSpecularLevel(0.35f, 0);
    material->GetShader()->SetGlossiness(0.45f, 0);
    SetChannel(material, ID_DI, Bitmap("maps/paint.png"), false, 0.6f);
    SetChannel(material, ID_SP, nullptr, true, 0.7f);
    SetChannel(material, ID_BU, NewCheckerTex(), true, 0.3f);
    SetChannel(material, ID_RL, Bitmap("reflect.jpg"), false, 0.2f);
    SetChannel(material, ID_DP, nullptr, true, 0.15f);
    SetChannel(material, ID_FI, Bitmap("filter.png"), true, 0.55f);
    SetChannel(material, ID_OP, nullptr, true, 0.8f);
    SetChannel(material, ID_SI, Bitmap("glow.png"), false, 0.65f);

    std::string name;
    const Bytes written = Record(material, "materials_blinn.bin", &name);
    EXPECT_EQ(name, "Painted");
    // Map state codes in the expected bytes are 0 for no map, 1 for a map that is present but off,
    // and 2 for a map that is on. A name is written only for a bitmap. The diffuse map is off, so
    // its amount is written as 0.0 and not 0.6. The reflection map keeps its 0.2 amount even
    // though it is off.
    ByteWriter expected;
    expected.Vec3({0.1f, 0.2f, 0.3f}).F32(0.0f).I32(1).String("maps/paint.png"); // diffuse map off
    expected.Vec3({0.4f, 0.5f, 0.6f}).F32(0.7f).I32(0).String("");               // no specular map
    // Shader code 0 for Blinn, followed by specular level and glossiness. The metal test below
    // expects code 1.
    expected.I32(0).F32(0.35f).F32(0.45f);                                       // Blinn
    expected.I32(2).F32(0.3f).String("");                                        // procedural bump
    expected.I32(1).F32(0.2f).String("reflect.jpg");                             // off, amount kept
    expected.I32(0).F32(0.15f).String("");                                       // no displacement
    expected.I32(2).F32(0.8f).String("filter.png");                              // opacity amount
    expected.I32(0).String("");                                                  // no opacity map
    // With the self-illumination colour option off, the diffuse colour is repeated and the level
    // 0.25 follows. The glow map is off, so its amount is written as 0.0, then state 1 and its
    // name.
    expected.Vec3({0.1f, 0.2f, 0.3f}).F32(0.25f).F32(0.0f).I32(1).String("glow.png");
    EXPECT_EQ(written, expected.bytes());
}

TEST_F(MaterialWriter, MetalMaterialWithSelfIlluminationColourAndNoSpecularChannel) {
    StdMat2* material = NewStandardMaterial("");
    AddNode("Holder", nullptr)->SetMtl(material);
    material->SetShading(SHADE_METAL);
    // The metal shader has no specular channel, so the specular map is written with amount 0 and
    // state 0 even though a specular colour is set.
    ASSERT_EQ(material->StdIDToChannel(ID_SP), -1) << "the metal shader has no specular channel";
    material->SetDiffuse(Color(0.9f, 0.1f, 0.1f), 0);
    material->SetSpecular(Color(0.2f, 0.2f, 0.2f), 0);
    material->GetShader()->SetSelfIllumClrOn(TRUE);
    material->GetShader()->SetSelfIllumClr(Color(0.9f, 0.8f, 0.7f), 0);
    material->GetShader()->SetSpecularLevel(0.5f, 0);
    material->GetShader()->SetGlossiness(0.6f, 0);
    SetChannel(material, ID_DI, nullptr, true, 0.9f);
    SetChannel(material, ID_SI, Bitmap("glow.tga"), true, 0.5f);

    std::string name = "unset";
    const Bytes written = Record(material, "materials_metal.bin", &name);
    EXPECT_EQ(name, "") << "an empty name is the single zero byte";
    ByteWriter expected;
    expected.Vec3({0.9f, 0.1f, 0.1f}).F32(0.9f).I32(0).String(""); // no map: amount as the host has it
    expected.Vec3({0.2f, 0.2f, 0.2f}).F32(0.0f).I32(0).String(""); // the shader lacks the channel
    expected.I32(1).F32(0.5f).F32(0.6f);
    // Channels this test never set are expected with whatever amounts the material itself holds,
    // read back through the same channel lookup.
    for (int id : {ID_BU, ID_RL, ID_DP})
        expected.I32(0).F32(material->GetTexmapAmt(material->StdIDToChannel(id), 0)).String("");
    expected.I32(0).F32(material->GetTexmapAmt(material->StdIDToChannel(ID_OP), 0)).String("");
    expected.I32(0).String("");
    // With the colour option on, the self-illumination colour replaces the diffuse colour and the
    // level is written as 1.0. The glow map is on at 0.5, so state 2 and its name follow.
    expected.Vec3({0.9f, 0.8f, 0.7f}).F32(1.0f).F32(0.5f).I32(2).String("glow.tga");
    EXPECT_EQ(written, expected.bytes());
}

TEST_F(MaterialWriter, AMaterialWithoutAShaderIsWrittenAsBlinnWithoutChannels) {
    // The host could not create the shader: the material's own allocation succeeds, the next fails.
    void* storage = StdMat2::operator new(sizeof(StdMat2));
    SetHostAllocationFailure(true);
    auto* material = new (storage) StdMat2;
    SetHostAllocationFailure(false);
    ASSERT_EQ(material->GetShader(), nullptr);
    AddNode("Holder", nullptr)->SetMtl(material);
    material->SetDiffuse(Color(0.1f, 0.2f, 0.3f), 0);
    material->SetSpecular(Color(0.4f, 0.5f, 0.6f), 0);
    material->SetSelfIllum(0.25f, 0);

    const Bytes written = Record(material, "materials_no_shader.bin");
    ByteWriter expected;
    expected.Vec3({0.1f, 0.2f, 0.3f}).F32(0.0f).I32(0).String("");
    expected.Vec3({0.4f, 0.5f, 0.6f}).F32(0.0f).I32(0).String("");
    // With no shader, the Blinn code 0 is written with zero specular level and glossiness, and
    // every channel is written as no map with amount 0.
    expected.I32(0).F32(0.0f).F32(0.0f);
    for (int i = 0; i < 4; ++i)
        expected.I32(0).F32(0.0f).String(""); // bump, reflection, displacement, filter and opacity amount
    expected.I32(0).String("");
    expected.Vec3({0.1f, 0.2f, 0.3f}).F32(0.25f).F32(0.0f).I32(0).String("");
    EXPECT_EQ(written, expected.bytes());
}

// A bitmap's name is written whether its map is on or off. A procedural or absent map writes an
// empty name. The return value is 1 exactly when a bitmap name was written.
TEST_F(MaterialWriter, TextureReferenceNamesBitmapsOnly) {
    StdMat2* material = NewStandardMaterial("Refs");
    AddNode("Holder", nullptr)->SetMtl(material);
    SetChannel(material, ID_DI, Bitmap("on.png"), true, 1.0f);
    SetChannel(material, ID_SP, Bitmap("off.png"), false, 1.0f);
    SetChannel(material, ID_BU, NewCheckerTex(), true, 1.0f);
    int answers[4] = {};
    const ExchangeFile file = WriteAndRead("materials_refs.bin", [&](ChunkFile& out) {
        // A bare chunk with key 0 and no name holds the four references, so together they form its
        // payload.
        out.BeginChunk(CHUNK_MATERIAL, 0, nullptr);
        answers[0] = WriteTextureReference(out, material, ID_DI);
        answers[1] = WriteTextureReference(out, material, ID_SP);
        answers[2] = WriteTextureReference(out, material, ID_BU);
        answers[3] = WriteTextureReference(out, material, ID_RL);
        out.EndChunk();
    });
    ASSERT_EQ(file.chunks.size(), 2u);
    EXPECT_EQ(file.chunks[0].payload,
              ByteWriter().String("on.png").String("off.png").String("").String("").bytes());
    EXPECT_EQ(std::vector<int>(answers, answers + 4), (std::vector<int>{1, 1, 0, 0}));
}

// first is used by two boxes and again inside the multi, and second fills two multi slots. third
// reaches the list only through a node that shares A's object. The list must name each material
// once, in first-seen order.
TEST_F(MaterialWriter, EachDistinctMaterialOnceInFirstSeenOrder) {
    StdMat2* first = NewStandardMaterial("First");
    StdMat2* second = NewStandardMaterial("Second");
    StdMat2* third = NewStandardMaterial("Third");
    INode* a = AddBox("A");
    a->SetMtl(first);
    AddBox("B")->SetMtl(first);
    Mtl* multi = NewMultiMtl(3);
    multi->SetSubMtl(0, second);
    multi->SetSubMtl(1, first);
    multi->SetSubMtl(2, second);
    AddBox("C")->SetMtl(multi);
    AddNode("InstanceOfA", a->GetObjectRef())->SetMtl(third);
    int result = 0;
    // The export result must be 1. The single material list chunk has key 0, an empty name, and a
    // payload that is its count (3), and its children's keys give the order.
    const ExchangeFile file = ExportAndRead(record, "materials_distinct.bin", nullptr, AllNodes, &result);
    ASSERT_EQ(result, 1);
    const std::vector<const ExchangeChunk*> lists = ChunksWithId(file, CHUNK_MATERIAL_LIST);
    ASSERT_EQ(lists.size(), 1u);
    EXPECT_EQ(lists[0]->key, 0u);
    EXPECT_EQ(lists[0]->name, "");
    EXPECT_EQ(lists[0]->payload, ByteWriter().U32(3).bytes());
    std::vector<uint64_t> keys;
    for (const ExchangeChunk& child : lists[0]->children)
        keys.push_back(child.key);
    EXPECT_EQ(keys, (std::vector<uint64_t>{KeyOf(first), KeyOf(second), KeyOf(third)}));
}

} // namespace
