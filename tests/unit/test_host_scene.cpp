// The scene model and the host interface: node tree, transforms, flags, targets, held materials,
// the scene reset, viewports, folders and the class directory.
#include "host_test_classes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {
class HostScene : public ::testing::Test {
  protected:
    INode* AddNode(const char* name, INode* parent = nullptr) {
        INode* node = new INode(name);
        (parent ? parent : ip.GetRootNode())->AttachChild(node);
        return node;
    }
    Interface ip;
};

Matrix3 Translation(float x, float y, float z) {
    Matrix3 m;
    m.SetTrans(Point3(x, y, z));
    return m;
}

struct CountedMtl : StdMat2 {
    ~CountedMtl() override { ++deleted; }
    static int deleted;
};
int CountedMtl::deleted = 0;
} // namespace

TEST_F(HostScene, TheTreeOwnsItsNodesInChildOrder) {
    INode* root = ip.GetRootNode();
    EXPECT_TRUE(root->IsRootNode());
    INode* a = AddNode("A");
    INode* b = AddNode("B");
    INode* child = AddNode("A1", a);
    EXPECT_FALSE(a->IsRootNode());
    ASSERT_EQ(root->NumberOfChildren(), 2);
    EXPECT_EQ(root->GetChildNode(1), b);
    // With two children the valid indices are 0 and 1; index 2 is expected to give null rather
    // than fail.
    EXPECT_EQ(root->GetChildNode(2), nullptr);
    EXPECT_EQ(child->GetParentNode(), a);
    EXPECT_STREQ(child->GetName(), "A1");

    b->AttachChild(child); // moves it
    // Attaching a node that already has a parent takes it from the old parent, so a is left with
    // no children and child's parent becomes b.
    EXPECT_EQ(a->NumberOfChildren(), 0);
    EXPECT_EQ(child->GetParentNode(), b);
    child->AttachChild(b); // a cycle is refused
    // b stays under the root because child is b's own child, and attaching b to it would close a
    // loop.
    EXPECT_EQ(b->GetParentNode(), root);

    // The counter is static and outlives earlier tests, so it is zeroed before the count that
    // matters here.
    CountedMtl::deleted = 0;
    child->SetMtl(new CountedMtl);
    delete b; // takes its child along
    EXPECT_EQ(root->NumberOfChildren(), 1);
    // The material held by child is destroyed exactly once, together with the node.
    EXPECT_EQ(CountedMtl::deleted, 1);
}

TEST_F(HostScene, TransformsAreWorldNodeTMsWithObjectOffsets) {
    INode* parent = AddNode("Parent");
    INode* child = AddNode("Child", parent);
    parent->SetNodeTM(0, Translation(10.0f, 0.0f, 0.0f));
    child->SetNodeTM(0, Translation(10.0f, 5.0f, 0.0f));
    EXPECT_EQ(child->GetNodeTM(0).GetTrans(), Point3(10.0f, 5.0f, 0.0f));
    // Children follow their parent.
    parent->SetNodeTM(0, Translation(20.0f, 0.0f, 0.0f));
    // The parent was at x = 10 and the child at (10, 5, 0); moving the parent to x = 20 moves the
    // child by the same 10 units, so the child keeps its (0, 5, 0) offset from its parent.
    EXPECT_EQ(child->GetNodeTM(0).GetTrans(), Point3(20.0f, 5.0f, 0.0f));

    Matrix3 rotate;
    rotate.RotateZ(3.14159265f / 2);
    // A rotation of 90 degrees about z followed by a move to (1, 2, 3): the node's x axis now
    // points along world y.
    child->SetNodeTM(0, rotate * Translation(1.0f, 2.0f, 3.0f));
    child->SetObjOffset(Translation(1.0f, 0.0f, 0.0f));
    // Object TM = offset x node TM: the offset moves along the node's rotated x axis (world y).
    Point3 origin = child->GetObjTMAfterWSM(0).GetTrans();
    // The offset (1, 0, 0) in node space becomes (0, 1, 0) in world space, so the object origin is
    // (1, 2, 3) + (0, 1, 0) = (1, 3, 3); the tolerance absorbs the float error of the rotation.
    EXPECT_NEAR(origin.x, 1.0f, 1e-5f);
    EXPECT_NEAR(origin.y, 3.0f, 1e-5f);
    EXPECT_NEAR(origin.z, 3.0f, 1e-5f);
    // The test expects the object TM and the object TM after WSM to be the same matrix here.
    EXPECT_TRUE(child->GetObjectTM(0) == child->GetObjTMAfterWSM(0));
    EXPECT_TRUE(child->GetObjOffset() == Translation(1.0f, 0.0f, 0.0f));

    // Re-parenting keeps the world transform.
    Matrix3 world = child->GetNodeTM(0);
    // The child leaves Parent, which sits at (20, 0, 0), for the root; its world translation must
    // read back unchanged.
    ip.GetRootNode()->AttachChild(child);
    Point3 kept = child->GetNodeTM(0).GetTrans();
    EXPECT_NEAR(kept.x, world.GetTrans().x, 1e-5f);
    EXPECT_NEAR(kept.y, world.GetTrans().y, 1e-5f);
}

TEST_F(HostScene, FlagsGroupsAndTargets) {
    INode* head = AddNode("Group");
    INode* member = AddNode("Member", head);
    head->SetGroupHead(TRUE);
    member->SetGroupMember(TRUE);
    EXPECT_TRUE(head->IsGroupHead());
    // Being a group head and being an open group head are separate flags; a new head starts
    // closed.
    EXPECT_FALSE(head->IsOpenGroupHead());
    EXPECT_FALSE(member->IsOpenGroupMember());
    head->SetGroupHeadOpen(TRUE);
    member->SetGroupMemberOpen(TRUE);
    EXPECT_TRUE(head->IsOpenGroupHead());
    EXPECT_TRUE(member->IsOpenGroupMember());
    // Clearing membership makes the open-member query false even though the member's open flag is
    // still set.
    member->SetGroupMember(FALSE);
    EXPECT_FALSE(member->IsOpenGroupMember()); // open only as a member

    member->Hide(TRUE);
    member->Freeze(TRUE);
    member->Select(TRUE);
    EXPECT_TRUE(member->IsHidden());
    EXPECT_TRUE(member->IsFrozen());
    EXPECT_TRUE(member->Selected());

    INode* camera = AddNode("Camera");
    INode* target = AddNode("Camera.Target");
    camera->SetTarget(target);
    EXPECT_EQ(camera->GetTarget(), target);
    // Setting a target marks the target node, not the node that aims at it.
    EXPECT_TRUE(target->IsTarget());
    EXPECT_FALSE(camera->IsTarget());
    // Deleting the target node clears the camera's pointer to it, so the camera is left with no
    // target.
    delete target;
    EXPECT_EQ(camera->GetTarget(), nullptr);

    INode* other = AddNode("Other");
    camera->SetTarget(other);
    // Clearing the target also removes the target mark from the node that was aimed at.
    camera->SetTarget(nullptr);
    EXPECT_FALSE(other->IsTarget());
}

TEST_F(HostScene, ResetSceneEmptiesTheSceneAndItsObjects) {
    CountedMtl::deleted = 0;
    INode* node = AddNode("Box");
    node->SetObjectRef(NewBoxObject(1.0f, 1.0f, 1.0f));
    node->SetMtl(new CountedMtl);
    // Scene-level objects live outside the node tree and are counted on their own.
    ip.AddSceneObject(new TestSceneObject);
    // The viewport's camera points at a node that the reset deletes.
    ip.ActiveViewportSetup().camera = node;
    ip.ResetScene();
    EXPECT_EQ(ip.GetRootNode()->NumberOfChildren(), 0);
    EXPECT_TRUE(ip.GetRootNode()->IsRootNode());
    EXPECT_EQ(ip.NumSceneObjects(), 0);
    EXPECT_EQ(CountedMtl::deleted, 1);
    // The root survives the reset with no children, the material is freed once, and the viewport
    // no longer refers to the deleted node.
    EXPECT_EQ(ip.ActiveViewportSetup().camera, nullptr);
}

TEST_F(HostScene, InterfaceKeepsTimeColoursAndCountsRedraws) {
    // Each Interface makes itself the core interface when it is constructed.
    EXPECT_EQ(GetCOREInterface(), &ip);
    {
        Interface newer;
        EXPECT_EQ(GetCOREInterface(), &newer);
    }
    // When the inner interface is destroyed, ip is the current one again, so interfaces nested
    // inside a test leave ip in place.
    EXPECT_EQ(GetCOREInterface(), &ip);
    ip.SetTime(160);
    EXPECT_EQ(ip.GetTime(), 160);
    // The interval starts as a single tick; the test expects reading a colour to report it as
    // valid FOREVER.
    Interval valid(0, 0);
    ip.SetBackGround(0, Point3(0.1f, 0.2f, 0.3f));
    ip.SetAmbient(0, Point3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(ip.GetBackGround(0, valid), Point3(0.1f, 0.2f, 0.3f));
    EXPECT_TRUE(valid == FOREVER);
    EXPECT_EQ(ip.GetAmbient(0, valid), Point3(0.5f, 0.5f, 0.5f));
    ip.ForceCompleteRedraw();
    ip.ForceCompleteRedraw(FALSE);
    // The call with the default argument and the call with FALSE each count as one redraw.
    EXPECT_EQ(ip.RedrawCount(), 2);
}

TEST_F(HostScene, ViewportsAreCountedAndScaleByViewKind) {
    ViewExp* vpt = ip.GetActiveViewport();
    // Handing out the active viewport is counted until it is released, so tests can check that
    // every handout is paired with a release.
    EXPECT_EQ(ip.ViewportsHandedOut(), 1);
    EXPECT_EQ(ip.ViewportsReleased(), 0);
    ip.ReleaseViewport(vpt);
    EXPECT_EQ(ip.ViewportsReleased(), 1);

    ViewExp& view = ip.ActiveViewportSetup();
    view.viewType = VIEW_TOP;
    view.orthoScale = 250.0f;
    // In a top view the scale factor is the ortho scale, whatever point is asked about.
    EXPECT_EQ(vpt->GetScreenScaleFactor(Point3(5.0f, 5.0f, 5.0f)), 250.0f);

    view.viewType = VIEW_PERSP_USER;
    view.fov = 3.14159265f / 2;
    view.affineTM = Translation(0.0f, 0.0f, -100.0f); // the eye at z = 100
    // Perspective view: the point is 100 units from the eye and the field of view is 90 degrees,
    // so the scale there is 2 x 100 x tan(45 degrees) = 200.
    EXPECT_NEAR(vpt->GetScreenScaleFactor(Point3(0.0f, 0.0f, 0.0f)), 200.0f, 1e-3f);

    INode* camera = new INode("Camera");
    ip.GetRootNode()->AttachChild(camera);
    view.camera = camera;
    // The camera is set, but GetViewCamera returns it only while the view type is VIEW_CAMERA.
    EXPECT_EQ(vpt->GetViewCamera(), nullptr); // not a camera view
    view.viewType = VIEW_CAMERA;
    EXPECT_EQ(vpt->GetViewCamera(), camera);
    Matrix3 tm;
    vpt->GetAffineTM(tm);
    EXPECT_TRUE(tm == view.affineTM);
}

TEST_F(HostScene, ScenesFolderIsCreatedOnRequest) {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "qhost-scene-tests" / "scenes";
    // Removes any folder left by an earlier run, so the existence checks below mean something.
    std::filesystem::remove_all(dir);
    ip.SetDir(0, dir.string().c_str());
    // Without the create flag, the set path comes back but no folder is made.
    EXPECT_EQ(std::filesystem::path(ip.GetDir(0, FALSE)), dir);
    EXPECT_FALSE(std::filesystem::exists(dir));
    // With TRUE, the folder is created.
    ip.GetDir(0, TRUE);
    EXPECT_TRUE(std::filesystem::is_directory(dir));
    Interface fresh;
    // A new interface has a non-empty default for index 0; an unknown index such as 99 gives null.
    EXPECT_STRNE(fresh.GetDir(0, FALSE), "");
    EXPECT_EQ(fresh.GetDir(99, FALSE), nullptr);
}

TEST_F(HostScene, ClassDirectoryCreatesBuiltinAndPluginClasses) {
    // A built-in material class can be created without any registration.
    void* mtl = ip.CreateInstance(MATERIAL_CLASS_ID, Class_ID(DMTL_CLASS_ID, 0));
    ASSERT_NE(mtl, nullptr);
    EXPECT_EQ(static_cast<StdMat2*>(mtl)->ClassID(), Class_ID(DMTL_CLASS_ID, 0));
    static_cast<StdMat2*>(mtl)->DeleteThis();
    // The test modifier is not registered yet, so creating it gives null.
    EXPECT_EQ(ip.CreateInstance(OSM_CLASS_ID, TEST_MODIFIER_CLASS_ID), nullptr);
    int before = ip.NumClasses();
    ip.RegisterClassDesc(TestModifierDesc());
    ip.RegisterClassDesc(TestModifierDesc()); // once is enough
    EXPECT_EQ(ip.NumClasses(), before + 1);
    // The new descriptor is appended after the built-in ones, at index before.
    EXPECT_EQ(ip.GetClass(before), TestModifierDesc());
    EXPECT_EQ(ip.FindClass(OSM_CLASS_ID, TEST_MODIFIER_CLASS_ID), TestModifierDesc());
    // A lookup succeeds only when both the super class and the class ID match.
    EXPECT_EQ(ip.FindClass(MATERIAL_CLASS_ID, TEST_MODIFIER_CLASS_ID), nullptr);
    Modifier* mod = static_cast<Modifier*>(ip.CreateInstance(OSM_CLASS_ID, TEST_MODIFIER_CLASS_ID));
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->ClassID(), TEST_MODIFIER_CLASS_ID);
    mod->DeleteThis();
    // Every built-in class is there and creates what it names.
    for (int i = 0; i < before; i++) {
        // Indices below before hold only built-in descriptors, since the test's registration came
        // after them.
        ClassDesc* cd = ip.GetClass(i);
        // Each object is checked against its descriptor's IDs and freed with DeleteThis before the
        // next one is made.
        ReferenceTarget* obj = static_cast<ReferenceTarget*>(cd->Create(FALSE));
        ASSERT_NE(obj, nullptr) << cd->ClassName();
        EXPECT_EQ(obj->ClassID(), cd->ClassID()) << cd->ClassName();
        EXPECT_EQ(obj->SuperClassID(), cd->SuperClassID()) << cd->ClassName();
        obj->DeleteThis();
    }
}
