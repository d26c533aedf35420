// The host's undo (hold.h) and the import as one undo step: what the host's setters record, a step taken
// back and made again, a hold that misses a change, and a whole exchange of the bundled scene undone to
// the report and picture it had before, and redone to those after.
#include "host/app/scene/scene_description.h"
#include "host/app/scene/scene_report.h"
#include "painter/core/paint_job.h"
#include "quillex/export/export_driver.h"
#include "quillex/import/return_import.h"
#include "quillex/materials/export_lists.h"

#include "export_scenes.h"
#include "host_render.h"
#include "hostapi.h"
#include "plugin_classes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The bundled demo scene; SetUp reads it into each test's host, and the reset test reads it again
// after each round.
const std::string demoScene = std::string(QX_SOURCE_DIR) + "/scenes/exchange-demo.json";
// The undo name that an import's step carries; the import tests compare theHold.UndoName() with
// it.
const char* const exchangeStep = "Quillmere 3D Exchange";

// Depth first: each child is compared before its own children are searched, so a match deep under
// an earlier child wins over a later sibling. The root itself is never compared; null when no node
// has the name.
INode* NodeNamed(INode* root, const std::string& name) {
    for (int i = 0; i < root->NumberOfChildren(); ++i) {
        INode* child = root->GetChildNode(i);
        if (name == child->GetName())
            return child;
        if (INode* below = NodeNamed(child, name))
            return below;
    }
    return nullptr;
}

// Renders the active view at 320 by 180 and copies out 3 bytes a pixel (172800 bytes), since frame
// goes away on return; two pictures are then compared byte for byte.
std::vector<BYTE> Picture(Interface& ip) {
    RenderFrame frame;
    RenderActiveView(&ip, 320, 180, frame);
    return std::vector<BYTE>(frame.Pixels(), frame.Pixels() + 3 * frame.Width() * frame.Height());
}

class Undo : public ::testing::Test {
  protected:
    // The record points at ip from the start, but its root node is taken only once the demo scene
    // is read.
    void SetUp() override {
        RegisterPluginSceneClasses(ip);
        record.hostInterface = &ip;
        CStr error;
        ASSERT_EQ(ReadSceneDescription(&ip, demoScene.c_str(), error), 1) << error.data();
        record.rootNode = ip.GetRootNode();
    }

    // ResetScene also forgets the steps of the global theHold, as the deletion test below checks,
    // so no step outlives its test.
    void TearDown() override {
        ClearExportLists(record);
        ip.ResetScene();
        std::filesystem::remove(exchangePath);
        for (const std::string& texture : textures)
            std::filesystem::remove(texture);
    }

    // A whole exchange with the painter's default work: export (of picked, or of the scene), paint, import.
    void Exchange(INode* picked = nullptr) {
        // With picked null the whole scene is exported; with a node, the export starts from that
        // node.
        ASSERT_EQ(ExportScene(record, exchangePath.c_str(), picked, AllNodes), 1);
        const std::string returnPath = exchangePath + ".return";
        PaintResult result;
        std::string error;
        ASSERT_EQ(PaintExchange(exchangePath, returnPath, PainterOptions(), result, error), 1) << error;
        // Collected over every exchange of a test, so that TearDown removes the textures of a
        // second exchange too.
        textures.insert(textures.end(), result.textures.begin(), result.textures.end());
        // The painted return file takes the exchange file's place, so the import reads it at
        // exchangePath and TearDown has only that one file to remove.
        std::filesystem::rename(returnPath, exchangePath);
        ASSERT_EQ(ImportReturnFile(record, exchangePath.c_str()), 1);
        // Cleared after each import so that a second Exchange in the same test starts from empty
        // export lists.
        ClearExportLists(record);
    }

    const std::string exchangePath = TempFilePath("undo_exchange.qmx");
    std::vector<std::string> textures;
    Interface ip;
    UtilityRecord record;
};

// ---------------------------------------------------------------------------------------------------
// The hold
// ---------------------------------------------------------------------------------------------------

TEST_F(Undo, AStepOfTheHostsSettersIsTakenBackAndMadeAgainWhole) {
    INode* lamp = NodeNamed(ip.GetRootNode(), "Lamp");
    auto* brass = static_cast<StdMat2*>(lamp->GetMtl());
    Object* sphere = lamp->GetObjectRef();
    const std::string before = SceneReport(&ip);
    // Counted before the step, so the check after Undo sees redraws made by the undo itself.
    const int redraws = ip.RedrawCount();

    theHold.Begin();
    brass->SetDiffuse(Color(1, 0, 0), 0);
    brass->SetShading(SHADE_BLINN);
    brass->GetShader()->SetGlossiness(0.9f, 0);
    brass->GetShader()->SetSpecularLevel(0.7f, 0);
    brass->SetSelfIllum(0.4f, 0);
    BitmapTex* bitmap = NewDefaultBitmapTex();
    bitmap->SetMapName("painted.png");
    const int diffuse = brass->StdIDToChannel(ID_DI);
    brass->SetSubTexmap(diffuse, bitmap);
    brass->SetTexmapAmt(diffuse, 0.25f, 0);
    brass->EnableMap(diffuse, FALSE);
    IDerivedObject* derived = CreateDerivedObject(sphere);
    lamp->SetObjectRef(derived);
    // The modifier is made by class id through ip, as the registered classes allow; its kind does
    // not matter here, only that the step records adding it.
    derived->AddModifier(static_cast<Modifier*>(
        static_cast<ReferenceTarget*>(ip.CreateInstance(OSM_CLASS_ID, Class_ID(0x39A65B50, 0x52304CA9)))));
    // Every setter between Begin and Accept becomes this one named step.
    theHold.Accept("Paint the lamp");
    const std::string after = SceneReport(&ip);
    ASSERT_NE(after, before);
    ASSERT_STREQ(theHold.UndoName(), "Paint the lamp");

    // Undo returns 1 when it takes a step back, 0 when there is none.
    ASSERT_EQ(theHold.Undo(), 1);
    EXPECT_EQ(SceneReport(&ip), before);
    // Undo puts back the same object, by pointer, not an equal one.
    EXPECT_EQ(lamp->GetObjectRef(), sphere);
    EXPECT_GT(ip.RedrawCount(), redraws) << "the viewports are redrawn after an undo";
    EXPECT_EQ(theHold.UndoName(), nullptr);
    EXPECT_STREQ(theHold.RedoName(), "Paint the lamp");

    ASSERT_EQ(theHold.Redo(), 1);
    EXPECT_EQ(SceneReport(&ip), after);
    EXPECT_EQ(lamp->GetObjectRef(), derived);
    // Redo restores the very bitmap that was set, not a copy of it.
    EXPECT_EQ(brass->GetSubTexmap(diffuse), bitmap);
    // Undo after Redo gives the first state again, so the step can go back and forth.
    ASSERT_EQ(theHold.Undo(), 1);
    EXPECT_EQ(SceneReport(&ip), before);
}

// An empty hold makes no step; then the inner of two nested holds makes none, and only the outer
// Accept makes one step of both changes.
TEST_F(Undo, AHoldThatChangesNothingMakesNoStepAndNestedHoldsMakeOne) {
    theHold.Begin();
    theHold.Accept("Nothing");
    EXPECT_EQ(theHold.UndoName(), nullptr);
    EXPECT_EQ(theHold.Undo(), 0);

    auto* wood = static_cast<StdMat2*>(NodeNamed(ip.GetRootNode(), "Floor")->GetMtl());
    const Color was = wood->GetDiffuse(0);
    theHold.Begin();
    wood->SetDiffuse(Color(0, 1, 0), 0);
    theHold.Begin();
    wood->SetSpecular(Color(0, 0, 1), 0);
    theHold.Accept("Inner");
    EXPECT_EQ(theHold.UndoName(), nullptr) << "the inner Accept makes no step";
    EXPECT_EQ(theHold.Undo(), 0) << "no undo while the hold is on";
    theHold.Accept("Outer");
    EXPECT_STREQ(theHold.UndoName(), "Outer");
    ASSERT_EQ(theHold.Undo(), 1);
    // Both the outer diffuse and the inner specular change belong to the one step; the diffuse
    // shows it is taken back.
    EXPECT_EQ(wood->GetDiffuse(0), was);
    EXPECT_EQ(theHold.UndoName(), nullptr);
}

// Cancel undoes what the hold collected without making a step, and leaves the hold off.
TEST_F(Undo, CancelTakesBackWhatTheHoldCollectedAndANewStepForgetsTheRedo) {
    auto* wood = static_cast<StdMat2*>(NodeNamed(ip.GetRootNode(), "Floor")->GetMtl());
    const Color was = wood->GetDiffuse(0);
    theHold.Begin();
    wood->SetDiffuse(Color(0, 1, 0), 0);
    theHold.Cancel();
    EXPECT_EQ(wood->GetDiffuse(0), was);
    EXPECT_FALSE(theHold.Holding());
    EXPECT_EQ(theHold.UndoName(), nullptr);

    theHold.Begin();
    wood->SetDiffuse(Color(0, 0, 1), 0);
    theHold.Accept("First");
    ASSERT_EQ(theHold.Undo(), 1);
    ASSERT_STREQ(theHold.RedoName(), "First");
    // A new step after an Undo drops the step that Redo could have made.
    theHold.Begin();
    wood->SetDiffuse(Color(1, 0, 0), 0);
    theHold.Accept("Second");
    EXPECT_STREQ(theHold.UndoName(), "Second");
    EXPECT_EQ(theHold.RedoName(), nullptr) << "a new step forgets the step that could be redone";
}

// A change whose record cannot be allocated is made all the same, but no step can take back only a part
// of it: the step is not made, and the older steps, which no longer match the scene, are forgotten.
TEST_F(Undo, AHoldThatMissedAChangeMakesNoStepAndForgetsTheOlderOnes) {
    auto* wood = static_cast<StdMat2*>(NodeNamed(ip.GetRootNode(), "Floor")->GetMtl());
    theHold.Begin();
    wood->SetDiffuse(Color(0, 1, 0), 0);
    theHold.Accept("Older");
    ASSERT_STREQ(theHold.UndoName(), "Older");

    theHold.Begin();
    wood->SetSpecular(Color(1, 1, 0), 0);
    // Only the second diffuse change runs while allocation fails, so its record is lost while the
    // specular change before it was recorded.
    SetHostAllocationFailure(true);
    wood->SetDiffuse(Color(0, 0, 1), 0);
    SetHostAllocationFailure(false);
    theHold.Accept("Missed");
    // The hold had a gap, so Accept makes no step and forgets Older as well.
    EXPECT_EQ(wood->GetDiffuse(0), Color(0, 0, 1)) << "the change itself is made";
    EXPECT_EQ(theHold.UndoName(), nullptr);
    EXPECT_EQ(theHold.Undo(), 0);
}

TEST_F(Undo, DeletingANodeOrResettingTheSceneForgetsTheSteps) {
    // Two rounds on one host: first a node deleted, then the scene reset; each must leave no step.
    for (const bool reset : {false, true}) {
        INode* lamp = NodeNamed(ip.GetRootNode(), "Lamp");
        ASSERT_NE(lamp, nullptr);
        theHold.Begin();
        lamp->SetObjectRef(CreateDerivedObject(lamp->GetObjectRef()));
        theHold.Accept("Wrap");
        ASSERT_STREQ(theHold.UndoName(), "Wrap");
        if (reset) {
            ip.ResetScene();
        } else {
            ip.DeleteNode(lamp);
        }
        EXPECT_EQ(theHold.UndoName(), nullptr) << (reset ? "reset" : "node deleted");
        EXPECT_EQ(theHold.Undo(), 0);
        CStr error;
        // Read again so the next round finds a Lamp to wrap.
        ASSERT_EQ(ReadSceneDescription(&ip, demoScene.c_str(), error), 1) << error.data();
    }
}

// ---------------------------------------------------------------------------------------------------
// The import
// ---------------------------------------------------------------------------------------------------

TEST_F(Undo, OneUndoTakesAWholeExchangeBackAndOneRedoMakesItAgain) {
    const std::string before = SceneReport(&ip);
    // Rendered before the exchange, to show that undo restores the picture as well as the report.
    const std::vector<BYTE> beforePicture = Picture(ip);
    Exchange();
    const std::string after = SceneReport(&ip);
    ASSERT_NE(after, before);
    ASSERT_STREQ(theHold.UndoName(), exchangeStep);

    ASSERT_EQ(theHold.Undo(), 1);
    EXPECT_EQ(SceneReport(&ip), before);
    EXPECT_TRUE(Picture(ip) == beforePicture) << "the render differs from the one before the exchange";
    // No step is left after one Undo, so the whole import was one step.
    EXPECT_EQ(theHold.UndoName(), nullptr) << "the exchange is one step";

    ASSERT_EQ(theHold.Redo(), 1);
    EXPECT_EQ(SceneReport(&ip), after);
    EXPECT_EQ(theHold.RedoName(), nullptr);
}

TEST_F(Undo, TwoExchangesAreTwoStepsEachTakenBackToTheSceneBeforeIt) {
    const std::string first = SceneReport(&ip);
    Exchange();
    const std::string second = SceneReport(&ip);
    // Each exchange is its own step; each Undo returns to the report taken just before that
    // exchange.
    Exchange(); // replaces the UV modifiers and the bitmaps' files of the first exchange
    ASSERT_EQ(theHold.Undo(), 1);
    EXPECT_EQ(SceneReport(&ip), second);
    ASSERT_EQ(theHold.Undo(), 1);
    EXPECT_EQ(SceneReport(&ip), first);
}

TEST_F(Undo, UndoAfterAnInstancesExchangeLeavesTheInstancesAsTheyWere) {
    INode* root = ip.GetRootNode();
    std::vector<INode*> crates;
    for (const char* name : {"Crate01", "Crate02", "Crate03"})
        crates.push_back(NodeNamed(root, name));
    // All three crates start as instances of one object.
    Object* shared = crates[0]->GetObjectRef();
    for (INode* crate : crates)
        ASSERT_EQ(crate->GetObjectRef(), shared);
    const std::string before = SceneReport(&ip);

    // Only Crate02 is picked, yet every crate ends up with the new object.
    Exchange(crates[1]);
    Object* wrapped = crates[0]->GetObjectRef();
    ASSERT_NE(wrapped, shared);
    for (INode* crate : crates)
        EXPECT_EQ(crate->GetObjectRef(), wrapped) << "the exchange keeps the instances instances";

    ASSERT_EQ(theHold.Undo(), 1);
    EXPECT_EQ(SceneReport(&ip), before);
    for (INode* crate : crates)
        EXPECT_EQ(crate->GetObjectRef(), shared) << crate->GetName();
    ASSERT_EQ(theHold.Redo(), 1);
    for (INode* crate : crates)
        EXPECT_EQ(crate->GetObjectRef(), wrapped) << crate->GetName();
}

TEST_F(Undo, AnImportThatAppliesNothingMakesNoStep) {
    // Exported but not painted, so the file at exchangePath is imported as it was written.
    ASSERT_EQ(ExportScene(record, exchangePath.c_str(), nullptr, AllNodes), 1);
    // The exchange file left as it is (the user cancelled the wait): its chunks change nothing.
    ASSERT_EQ(ImportReturnFile(record, exchangePath.c_str()), 1);
    EXPECT_EQ(theHold.UndoName(), nullptr);
}

} // namespace
