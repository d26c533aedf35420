// What --changes lists: each material once, by object rather than by name, with what changed in it,
// materials that are new since the mark among them.
#include "export_scenes.h"
#include "host/app/scene/scene_changes.h"
#include "hostapi.h"

#include <gtest/gtest.h>

namespace {

// Each call makes a new material object, so two calls with one name give two materials that the
// comparison must tell apart.
StdMat2* MaterialOn(INode* node, const char* name) {
    StdMat2* material = NewDefaultStdMat();
    material->SetName(name);
    node->SetMtl(material);
    return material;
}

TEST(SceneChanges, ListEachMaterialOnceByWhatChangedAndTheNewOnes) {
    Interface ip;
    INode* first = AddNode("First", NewBoxObject(1.0f, 1.0f, 1.0f));
    INode* second = AddNode("Second", NewBoxObject(1.0f, 1.0f, 1.0f));
    INode* third = AddNode("Third", NewBoxObject(1.0f, 1.0f, 1.0f));
    INode* fourth = AddNode("Fourth", NewBoxObject(1.0f, 1.0f, 1.0f));
    StdMat2* shiny = MaterialOn(first, "Paint");
    StdMat2* dull = MaterialOn(second, "Paint"); // another material of the same name
    MaterialOn(third, "Old");
    MaterialOn(fourth, "Untouched");
    // The mark: a report taken before any material is changed or added.
    const ReportedScene before = ReportScene(&ip);

    shiny->SetShading(SHADE_METAL); // and no map
    dull->SetDiffuse(Color(0.5f, 0.25f, 0.125f), 0);
    // Replacing Old on the third node with a new material makes Fresh new since the mark; Old is
    // not listed, and neither is Untouched.
    StdMat2* fresh = MaterialOn(third, "Fresh");
    BitmapTex* bitmap = NewDefaultBitmapTex();
    bitmap->SetMapName("C:\\paint\\fresh.png");
    fresh->SetSubTexmap(fresh->StdIDToChannel(ID_DI), bitmap);

    const SceneChanges changes = CompareScenes(before, ReportScene(&ip));
    // Three listed materials, both Paint objects and Fresh, of which only Fresh is also counted as
    // new.
    EXPECT_EQ(changes.changedMaterials, 3);
    EXPECT_EQ(changes.newMaterials, 1);
    EXPECT_EQ(changes.changedNodes, 0);
    EXPECT_EQ(changes.text, "material     Paint: shader metal\n"
                            "material     Paint: diffuse [0.5,0.25,0.125]\n"
                            "material     Fresh (new): kind standard; shader blinn; diffuse map state 2, "
                            "C:\\paint\\fresh.png\n");

    // Comparing a report with itself lists nothing and counts nothing.
    const SceneChanges none = CompareScenes(before, before);
    EXPECT_EQ(none.changedMaterials + none.newMaterials + none.changedNodes, 0);
    EXPECT_EQ(none.text, "");
}

} // namespace
