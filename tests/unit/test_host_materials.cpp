// Materials and textures: the Standard material's shaders and channel layouts, map states and
// amounts, held sub-textures and sub-materials, the compound kinds and the texture kinds.
#include "hostapi.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Releases through DeleteThis instead of delete, so each Owned pointer ends the object's life the
// way the host expects.
struct Deleter {
    void operator()(Animatable* a) const { a->DeleteThis(); }
};
template <class T> using Owned = std::unique_ptr<T, Deleter>;

// Counts how many of these textures have been destroyed; the counter is static and shared by every
// test, so a test that reads it resets it first.
struct CountedTex : BitmapTex {
    ~CountedTex() override { ++deleted; }
    static int deleted;
};
int CountedTex::deleted = 0;
} // namespace

// Under the default Blinn shader every standard map ID is its own channel, and NTEXMAPS, the first
// ID past the end, maps to -1.
TEST(HostStdMat, BlinnChannelsAreTheStandardIDs) {
    Owned<StdMat2> mtl(NewDefaultStdMat());
    EXPECT_EQ(mtl->ClassID(), Class_ID(DMTL_CLASS_ID, 0));
    EXPECT_EQ(mtl->SuperClassID(), SClass_ID(MATERIAL_CLASS_ID));
    ASSERT_NE(mtl->GetShader(), nullptr);
    EXPECT_EQ(mtl->GetShader()->ClassID(), Class_ID(BLINN_SHADER_CLASS_ID, 0));
    for (int id = 0; id < NTEXMAPS; id++)
        EXPECT_EQ(mtl->StdIDToChannel(id), id);
    EXPECT_EQ(mtl->StdIDToChannel(NTEXMAPS), -1);
}

// The metal shader has no specular channel, so every ID after specular moves down one place.
TEST(HostStdMat, MetalShaderHasNoSpecularAndPacksTheOtherChannels) {
    Owned<StdMat2> mtl(NewDefaultStdMat());
    mtl->SetShading(SHADE_METAL);
    EXPECT_EQ(mtl->GetShading(), SHADE_METAL);
    Shader* metal = mtl->GetShader();
    EXPECT_EQ(metal->ClassID(), Class_ID(METAL_SHADER_CLASS_ID, 0));
    // Worked table: ID 2 (specular) gives -1, ID 3 gives channel 2, and so on up to ID 11
    // (displacement), which gives channel 10.
    const int expected[NTEXMAPS] = {0, 1, -1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (int id = 0; id < NTEXMAPS; id++) {
        EXPECT_EQ(mtl->StdIDToChannel(id), expected[id]) << id;
        if (expected[id] >= 0) {
            // Each channel that exists maps back to the standard ID it came from.
            EXPECT_EQ(metal->ChannelToStdID(expected[id]), id);
        }
    }
    // Metal has only channels 0 to 10, so channel 11 has no standard ID.
    EXPECT_EQ(metal->ChannelToStdID(11), -1);

    // A map put on the displacement channel (ID 11) sits at channel 10 under this shader: code
    // that passes the standard ID as the channel finds nothing there.
    BitmapTex* map = NewDefaultBitmapTex();
    // The standard ID is turned into this shader's channel before the map is set, so the map lands
    // on channel 10.
    mtl->SetSubTexmap(mtl->StdIDToChannel(ID_DP), map);
    // Map state 2 means a map is present and enabled, 1 means present but disabled, and 0 means no
    // map.
    EXPECT_EQ(mtl->GetMapState(10), 2);
    EXPECT_EQ(mtl->GetMapState(ID_DP), 0);
    EXPECT_EQ(mtl->GetSubTexmap(ID_DP), nullptr);
    mtl->SetTexmapAmt(ID_DP, 0.5f, 0); // channel 11 does not exist: nothing changes
    // Channel 10 keeps its starting amount of 1.0 because the call above named channel 11.
    EXPECT_EQ(mtl->GetTexmapAmt(10, 0), 1.0f);

    // Back to Blinn: the map is on the displacement channel again; shader values carry over.
    metal->SetGlossiness(0.7f, 0);
    mtl->SetShading(SHADE_BLINN);
    EXPECT_EQ(mtl->GetShader()->ClassID(), Class_ID(BLINN_SHADER_CLASS_ID, 0));
    // The map set on channel 10 under metal is found again under the displacement ID once the
    // channels are no longer shifted.
    EXPECT_EQ(mtl->GetSubTexmap(ID_DP), map);
    EXPECT_EQ(mtl->GetShader()->GetGlossiness(0), 0.7f);
}

TEST(HostStdMat, MapStatesAmountsAndHeldTextures) {
    // Resets the shared counter so that later checks count only this test's deletions.
    CountedTex::deleted = 0;
    Owned<StdMat2> mtl(NewDefaultStdMat());
    EXPECT_EQ(mtl->GetMapState(ID_DI), 0);
    // Created with new and not wrapped, so only the materials that hold it decide when it is
    // destroyed.
    CountedTex* tex = new CountedTex;
    tex->SetMapName("paint.png");
    mtl->SetSubTexmap(ID_DI, tex);
    EXPECT_EQ(mtl->GetMapState(ID_DI), 2);
    mtl->EnableMap(ID_DI, FALSE);
    EXPECT_EQ(mtl->GetMapState(ID_DI), 1);
    EXPECT_FALSE(mtl->MapEnabled(ID_DI));
    mtl->SetTexmapAmt(ID_DI, 0.25f, 0);
    EXPECT_EQ(mtl->GetTexmapAmt(ID_DI, 0), 0.25f);
    // Channel -1 is out of range: it gives amount 0 and map state 0 rather than failing.
    EXPECT_EQ(mtl->GetTexmapAmt(-1, 0), 0.0f);
    EXPECT_EQ(mtl->GetMapState(-1), 0);

    // One texture on two channels and two materials stays until the last holder lets go.
    Owned<StdMat2> other(NewDefaultStdMat());
    // The texture now has holders on the other material's bump channel, this material's specular
    // channel and this material's diffuse channel.
    other->SetSubTexmap(ID_BU, tex);
    mtl->SetSubTexmap(ID_SP, tex);
    // Clearing the diffuse channel drops one holder, but the specular and bump holders remain.
    mtl->SetSubTexmap(ID_DI, nullptr);
    EXPECT_EQ(mtl->GetMapState(ID_DI), 0);
    // Destroying this material drops its specular hold, and the texture stays alive because the
    // other material still holds it.
    mtl.reset();
    EXPECT_EQ(CountedTex::deleted, 0);
    EXPECT_STREQ(static_cast<BitmapTex*>(other->GetSubTexmap(ID_BU))->GetMapName(), "paint.png");
    // Once the last holder is gone the texture is destroyed exactly once.
    other.reset();
    EXPECT_EQ(CountedTex::deleted, 1);
}

TEST(HostStdMat, ColoursAndShaderValues) {
    Owned<StdMat2> mtl(NewDefaultStdMat());
    mtl->SetName("Paint");
    mtl->SetDiffuse(Color(1.0f, 0.0f, 0.0f), 0);
    mtl->SetSpecular(Color(0.0f, 1.0f, 0.0f), 0);
    mtl->SetAmbient(Color(0.0f, 0.0f, 1.0f), 0);
    // The self-illumination amount is set on the material, while its colour and the on switch
    // below are set on the shader.
    mtl->SetSelfIllum(0.3f, 0);
    Shader* sh = mtl->GetShader();
    sh->SetSpecularLevel(0.4f, 0);
    sh->SetSelfIllumClrOn(TRUE);
    sh->SetSelfIllumClr(Color(0.2f, 0.2f, 0.2f), 0);
    EXPECT_STREQ(mtl->GetName().data(), "Paint");
    EXPECT_EQ(mtl->GetDiffuse(0), Color(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(mtl->GetSpecular(0), Color(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(mtl->GetAmbient(0), Color(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(mtl->GetSelfIllum(0), 0.3f);
    EXPECT_EQ(sh->GetSpecularLevel(0), 0.4f);
    EXPECT_TRUE(sh->IsSelfIllumClrOn());
    EXPECT_EQ(sh->GetSelfIllumClr(0), Color(0.2f, 0.2f, 0.2f));
    mtl->SetShading(SHADE_PHONG); // still the Blinn shader: the same object
    EXPECT_EQ(mtl->GetShader(), sh);
}

// Each compound kind is built with its own number of sub-material slots: three for the multi
// material as asked, two for double-sided and two for blend.
TEST(HostMaterials, CompoundKindsHoldTheirSubMaterials) {
    struct Case {
        Mtl* mtl;
        Class_ID id;
        int subs;
    } cases[] = {{NewMultiMtl(3), Class_ID(MULTI_CLASS_ID, 0), 3},
                 {NewDoubleSidedMtl(), Class_ID(DOUBLESIDED_CLASS_ID, 0), 2},
                 {NewBlendMtl(), Class_ID(BLEND_CLASS_ID, 0), 2}};
    for (Case& c : cases) {
        // Each case's material is owned only for one pass of the loop and is released at the end
        // of that pass.
        Owned<Mtl> mtl(c.mtl);
        CStr name;
        mtl->GetClassName(name);
        // Names the material's class in any failure message from this pass.
        SCOPED_TRACE(name.data());
        EXPECT_EQ(mtl->ClassID(), c.id);
        EXPECT_EQ(mtl->NumSubMtls(), c.subs);
        // Slots start empty.
        EXPECT_EQ(mtl->GetSubMtl(0), nullptr);
        StdMat2* sub = NewDefaultStdMat();
        mtl->SetSubMtl(1, sub);
        mtl->SetSubMtl(c.subs, sub); // out of range: ignored
        EXPECT_EQ(mtl->GetSubMtl(1), sub);
        EXPECT_EQ(mtl->GetSubMtl(c.subs), nullptr);
        // A holder count of one shows that the out-of-range set took no hold on the sub-material.
        EXPECT_EQ(sub->HolderCount(), 1);
    }
    Owned<Mtl> multi(NewMultiMtl(1));
    multi->SetSubMtl(0, multi.get()); // a material cannot hold itself
    EXPECT_EQ(multi->GetSubMtl(0), nullptr);
    // The multi material grows from one slot to four.
    multi->SetNumSubMtls(4);
    EXPECT_EQ(multi->NumSubMtls(), 4);
}

TEST(HostTextures, BitmapAndCheckerKinds) {
    Owned<BitmapTex> bitmap(NewDefaultBitmapTex());
    EXPECT_EQ(bitmap->ClassID(), Class_ID(BMTEX_CLASS_ID, 0));
    EXPECT_EQ(bitmap->SuperClassID(), SClass_ID(TEXMAP_CLASS_ID));
    EXPECT_STREQ(bitmap->GetMapName(), "");
    // The escaped backslashes mean the stored path has single backslashes, and it is read back the
    // same way.
    bitmap->SetMapName("C:\\maps\\wood.png");
    bitmap->ActivateTexDisplay(TRUE);
    EXPECT_STREQ(bitmap->GetMapName(), "C:\\maps\\wood.png");
    EXPECT_TRUE(bitmap->TexDisplayActive());
    // The checker texture is held only as a plain Texmap, and only its class and superclass are
    // checked.
    Owned<Texmap> checker(NewCheckerTex());
    EXPECT_EQ(checker->ClassID(), Class_ID(CHECKER_CLASS_ID, 0));
    EXPECT_EQ(checker->SuperClassID(), SClass_ID(TEXMAP_CLASS_ID));
}
