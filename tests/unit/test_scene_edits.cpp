// The scene edits a script makes while a plug-in waits in a modal dialog: what each one parses from,
// what it leaves in the scene, and that freeing a material frees nothing that the scene still walks.
#include "host/app/scene/scene_description.h"
#include "host/app/scene/scene_edits.h"

#include "hostapi.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using hostscene::SceneEdit;

// Each test gets a new fixture, so every test starts from a freshly read demo scene and edits from
// one test never carry into another.
class SceneEdits : public ::testing::Test {
  protected:
    void SetUp() override {
        CStr error;
        // If the scene cannot be read, the assertion ends the test here and prints the reader's
        // message.
        ASSERT_TRUE(ReadSceneDescription(&ip, QX_SOURCE_DIR "/scenes/exchange-demo.json", error))
            << error.data();
    }

    // Parses and applies text; the error when either fails, "" on success.
    std::string Edit(const std::string& text) {
        SceneEdit edit;
        std::string error;
        // Applying runs only when parsing succeeded, and both steps report through the same error
        // string.
        if (!hostscene::ParseSceneEdit(text, edit, error) || !hostscene::ApplySceneEdit(ip, edit, error))
            return error.empty() ? "failed without a message" : error;
        return "";
    }

    // Depth-first search in child order that returns the first node with that name, or nullptr
    // when none is left, which is how the tests check deletions.
    INode* Node(const char* name, INode* under = nullptr) {
        INode* parent = under ? under : ip.GetRootNode();
        for (int i = 0; i < parent->NumberOfChildren(); ++i) {
            INode* child = parent->GetChildNode(i);
            if (std::string(child->GetName()) == name)
                return child;
            if (INode* found = Node(name, child))
                return found;
        }
        return nullptr;
    }

    Interface ip;
};

// The cases show that "assign:" splits at the first '=', so "My Node=a=b" gives node "My Node" and
// material "a=b", and that every refused form reports the same usage text.
TEST_F(SceneEdits, ParsesTheThreeFormsAndRefusesOthers) {
    const struct {
        const char* text;
        bool ok;
        SceneEdit::Kind kind;
        const char* node;
        const char* material;
    } cases[] = {
        {"delete:Crate02", true, SceneEdit::Kind::DeleteNode, "Crate02", ""},
        {"assign:Floor=Brass", true, SceneEdit::Kind::AssignMaterial, "Floor", "Brass"},
        {"assign:My Node=a=b", true, SceneEdit::Kind::AssignMaterial, "My Node", "a=b"},
        {"free:Wood", true, SceneEdit::Kind::FreeMaterial, "", "Wood"},
        {"delete:", false, {}, "", ""},
        {"delete", false, {}, "", ""},
        {"assign:Floor", false, {}, "", ""},
        {"assign:=Brass", false, {}, "", ""},
        {"assign:Floor=", false, {}, "", ""},
        {"free:", false, {}, "", ""},
        {"remove:Floor", false, {}, "", ""},
        {"", false, {}, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SceneEdit edit;
        std::string error;
        ASSERT_EQ(hostscene::ParseSceneEdit(c.text, edit, error), c.ok);
        if (!c.ok) {
            EXPECT_NE(error.find("expected delete:NODE"), std::string::npos) << error;
            continue;
        }
        EXPECT_EQ(edit.kind, c.kind);
        EXPECT_EQ(edit.node, c.node);
        EXPECT_EQ(edit.material, c.material);
    }
}

TEST_F(SceneEdits, DeletingANodeTakesItsChildrenAndTheViewportsHoldOnThem) {
    // The viewport points at a child of Crates, so the check below shows that deleting a parent
    // also clears references to its descendants.
    ip.ActiveViewportSetup().closestHit = Node("Crate02");
    EXPECT_EQ(Edit("delete:Crates"), "");
    for (const char* gone : {"Crates", "Crate01", "Crate02", "Crate03"})
        EXPECT_EQ(Node(gone), nullptr) << gone;
    EXPECT_NE(Node("Floor"), nullptr);
    EXPECT_EQ(ip.ActiveViewportSetup().closestHit, nullptr);
    // Deleting the same name again fails because the node is gone.
    EXPECT_EQ(Edit("delete:Crates"), "no node named \"Crates\" in the scene");
}

TEST_F(SceneEdits, AssigningGivesTheSceneMaterialOfThatNameOrANewOne) {
    // Lamp starts with the scene's Brass, so assigning must reuse that material rather than create
    // a copy.
    Mtl* brass = Node("Lamp")->GetMtl();
    EXPECT_EQ(Edit("assign:Floor=Brass"), "");
    EXPECT_EQ(Node("Floor")->GetMtl(), brass);
    EXPECT_EQ(Edit("assign:Floor=Paint"), "") << "a sub-material is found too";
    // Paint exists only as sub-material 1 of Crate01's material, so the name lookup searches
    // inside sub-materials too.
    EXPECT_EQ(Node("Floor")->GetMtl(), Node("Crate01")->GetMtl()->GetSubMtl(1));

    // No material is named Fresh, so assigning creates a new one with that name and a standard
    // material class ID.
    EXPECT_EQ(Edit("assign:Floor=Fresh"), "");
    Mtl* fresh = Node("Floor")->GetMtl();
    ASSERT_NE(fresh, nullptr);
    EXPECT_STREQ(fresh->GetName().data(), "Fresh");
    EXPECT_EQ(fresh->ClassID(), Class_ID(DMTL_CLASS_ID, 0));
    EXPECT_EQ(Edit("assign:Nobody=Brass"), "no node named \"Nobody\" in the scene");
}

TEST_F(SceneEdits, FreeingTakesTheMaterialOffNodesAndOutOfMaterials) {
    // The pointer is kept so its sub-material slots can be checked after Wood is freed.
    Mtl* crateParts = Node("Crate01")->GetMtl();
    // Wood is Floor's material and a sub-material of CrateParts; CrateParts holds Paint, which only it
    // holds, and is the crates' material.
    EXPECT_EQ(Edit("free:Wood"), "");
    EXPECT_EQ(Node("Floor")->GetMtl(), nullptr);
    // Slot 0 held Wood and is emptied, while slot 1 (Paint) stays.
    EXPECT_EQ(crateParts->GetSubMtl(0), nullptr);
    EXPECT_NE(crateParts->GetSubMtl(1), nullptr);
    EXPECT_EQ(Edit("free:CrateParts"), "");
    for (const char* crate : {"Crate01", "Crate02", "Crate03"})
        EXPECT_EQ(Node(crate)->GetMtl(), nullptr) << crate;
    // Paint was held only by CrateParts, so freeing CrateParts freed it too.
    EXPECT_EQ(Edit("free:Paint"), "no material named \"Paint\" in the scene") << "freed with CrateParts";
    // Freeing unrelated materials left Lamp's Brass in place.
    EXPECT_NE(Node("Lamp")->GetMtl(), nullptr);
}

} // namespace
