// Evaluation of nodes through modifier stacks: order, conversion, working copies, caching,
// validity, contexts and instances.
#include "host_test_classes.h"

#include <gtest/gtest.h>

namespace {
// The modifier log and the live local-data count are shared by every test, so SetUp clears both
// before each one.
class HostPipeline : public ::testing::Test {
  protected:
    void SetUp() override {
        ModifierLog().clear();
        TestLocalData::live = 0;
    }

    // Adds a node under the root of this test's Interface and gives it the object, which is then
    // evaluated through the node.
    INode* AddNode(const char* name, Object* obj) {
        INode* node = new INode(name);
        ip.GetRootNode()->AttachChild(node);
        node->SetObjectRef(obj);
        return node;
    }

    Interface ip;
};

// Classes that count their deletions.
struct CountedModifier : TestModifier {
    ~CountedModifier() override { ++deleted; }
    static int deleted;
};
int CountedModifier::deleted = 0;

struct CountedTriObject : TriObject {
    ~CountedTriObject() override { ++deleted; }
    static int deleted;
};
int CountedTriObject::deleted = 0;

// Evaluates the node at time t and returns the mesh of the result. A result that is not a
// TriObject is recorded as a failure, and the test goes on.
Mesh& EvaluatedMesh(INode* node, TimeValue t = 0) {
    Object* obj = node->EvalWorldState(t).obj;
    EXPECT_TRUE(obj && obj->IsSubClassOf(triObjectClassID));
    return static_cast<TriObject*>(obj)->GetMesh();
}
} // namespace

// The box spans -5 to 5 in x and y and 0 to 10 in z. Bottom adds 1 to x and top adds 100 to z, so
// pmin is (-4, -5, 100).
TEST_F(HostPipeline, ModifiersRunBottomToTopOnAConvertedCopy) {
    GeomObject* box = NewBoxObject(10.0f, 10.0f, 10.0f);
    IDerivedObject* derived = CreateDerivedObject(box);
    TestModifier* bottom = new TestModifier("bottom", Point3(1.0f, 0.0f, 0.0f));
    TestModifier* top = new TestModifier("top", Point3(0.0f, 0.0f, 100.0f));
    derived->AddModifier(bottom);
    derived->AddModifier(top); // 0 puts it on top
    ASSERT_EQ(derived->NumModifiers(), 2);
    // Index 0 is the top of the stack.
    EXPECT_EQ(derived->GetModifier(0), top);
    INode* node = AddNode("Box01", derived);

    const ObjectState& os = node->EvalWorldState(0);
    ASSERT_NE(os.obj, nullptr);
    EXPECT_EQ(os.obj->ClassID(), triObjectClassID);
    EXPECT_NE(os.obj, static_cast<Object*>(box));
    // Each log entry is the modifier's name followed by its input's class name; both say Editable
    // Mesh, so the box was converted before the bottom modifier ran.
    EXPECT_EQ(ModifierLog(), (std::vector<std::string>{"bottom Editable Mesh", "top Editable Mesh"}));
    EXPECT_EQ(bottom->lastInput, top->lastInput); // one working copy for the whole stack
    Box3 bounds = EvaluatedMesh(node).getBoundingBox();
    EXPECT_EQ(bounds.pmin, Point3(-4.0f, -5.0f, 100.0f));
    // The base object itself is untouched: it is still a box primitive.
    EXPECT_EQ(derived->GetObjRef(), static_cast<Object*>(box));
    EXPECT_EQ(box->ClassID(), Class_ID(BOXOBJ_CLASS_ID, 0));
}

// A mesh base object is copied before modifiers run, so its own vertices stay at the origin.
TEST_F(HostPipeline, MeshBaseObjectsAreCopiedNotModified) {
    TriObject* tri = CreateNewTriObject();
    tri->GetMesh().setNumVerts(1);
    IDerivedObject* derived = CreateDerivedObject(tri);
    derived->AddModifier(new TestModifier("m", Point3(5.0f, 0.0f, 0.0f)));
    INode* node = AddNode("Mesh", derived);
    EXPECT_EQ(EvaluatedMesh(node).verts[0], Point3(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(tri->GetMesh().verts[0], Point3(0.0f, 0.0f, 0.0f));
    EXPECT_NE(node->EvalWorldState(0).obj, static_cast<Object*>(tri));
}

TEST_F(HostPipeline, ResultIsCachedUntilThePipelineOrTheTimeChanges) {
    IDerivedObject* derived = CreateDerivedObject(NewBoxObject(1.0f, 1.0f, 1.0f));
    TestModifier* mod = new TestModifier("m");
    // The result stays valid from time 0 to 10, so evaluating at 5 reuses it and evaluating at 20
    // runs the stack again.
    mod->validity = Interval(0, 10);
    derived->AddModifier(mod);
    INode* node = AddNode("Box", derived);

    Object* first = node->EvalWorldState(0).obj;
    EXPECT_EQ(node->EvalWorldState(5).obj, first); // within the validity
    EXPECT_EQ(ModifierLog().size(), 1u);
    node->EvalWorldState(20);
    EXPECT_EQ(ModifierLog().size(), 2u);

    // Adding a modifier makes the cached result stale even at the same time.
    derived->AddModifier(new TestModifier("added"));
    node->EvalWorldState(20);
    EXPECT_EQ(ModifierLog().back(), "added Editable Mesh");
    size_t before = ModifierLog().size();
    mod->DisableMod();
    node->EvalWorldState(20);
    EXPECT_EQ(ModifierLog().size(), before + 1); // only "added" ran
    EXPECT_EQ(ModifierLog().back(), "added Editable Mesh");

    // Index 0 is the added modifier on top, so only m is left.
    derived->DeleteModifier(0);
    ModifierLog().clear();
    mod->EnableMod();
    const ObjectState& os = node->EvalWorldState(20);
    EXPECT_EQ(ModifierLog(), std::vector<std::string>{"m Editable Mesh"});

    // Replacing the object ends the old pipeline, and the held ObjectState reference sees its
    // object cleared.
    node->SetObjectRef(NewBoxObject(2.0f, 2.0f, 2.0f));
    EXPECT_EQ(os.obj, nullptr); // the old result is gone with the old pipeline
    EXPECT_EQ(node->EvalWorldState(20).obj->ClassID(), Class_ID(BOXOBJ_CLASS_ID, 0));
}

// A dummy cannot become a mesh, so the mesh-only modifier is skipped and the dummy passes through
// unchanged.
TEST_F(HostPipeline, ModifiersWithoutAMatchingInputArePassedOver) {
    IDerivedObject* derived = CreateDerivedObject(NewDummyObject());
    derived->AddModifier(new TestModifier("mesh only"));
    INode* node = AddNode("Dummy", derived);
    EXPECT_EQ(node->EvalWorldState(0).obj->ClassID(), Class_ID(DUMMY_CLASS_ID, 0));
    EXPECT_TRUE(ModifierLog().empty());

    // A modifier that takes the object's own class gets a copy of it.
    IDerivedObject* boxStack = CreateDerivedObject(NewBoxObject(1.0f, 1.0f, 1.0f));
    TestModifier* onBoxes = new TestModifier("boxes");
    // An input class that matches the base object means no conversion, but the modifier still
    // works on a copy and not on the base object.
    onBoxes->input = Class_ID(BOXOBJ_CLASS_ID, 0);
    boxStack->AddModifier(onBoxes);
    INode* boxNode = AddNode("Box", boxStack);
    EXPECT_EQ(boxNode->EvalWorldState(0).obj->ClassID(), Class_ID(BOXOBJ_CLASS_ID, 0));
    EXPECT_NE(onBoxes->lastInput, boxStack->GetObjRef());
}

TEST_F(HostPipeline, ContextsKeepTheirOwnCopiesAndGoWithTheirModifier) {
    IDerivedObject* derived = CreateDerivedObject(NewBoxObject(10.0f, 10.0f, 10.0f));
    Matrix3 tm;
    Box3 box;
    {
        // ld is destroyed at the end of this block, so the one live local data afterwards is the
        // context's clone.
        TestLocalData ld(7);
        derived->AddModifier(new TestModifier("m"), new ModContext(&tm, &box, &ld));
    }
    EXPECT_EQ(TestLocalData::live, 1); // the context's clone
    ModContext* mc = derived->GetModContext(0);
    ASSERT_NE(mc->localData, nullptr);
    EXPECT_NE(mc->tm, &tm);
    EXPECT_EQ(static_cast<TestLocalData*>(mc->localData)->value, 7);
    INode* node = AddNode("Box", derived);
    EXPECT_EQ(EvaluatedMesh(node).getBoundingBox().pmin.x, 2.0f);

    // Copying a context clones its local data too, which makes two live.
    ModContext copy(*mc);
    EXPECT_NE(copy.localData, mc->localData);
    EXPECT_EQ(TestLocalData::live, 2);

    // Deleting the modifier also deletes its context's local data, while the copy's clone stays
    // alive.
    derived->DeleteModifier(0);
    EXPECT_EQ(derived->NumModifiers(), 0);
    EXPECT_EQ(TestLocalData::live, 1);
}

TEST_F(HostPipeline, DeleteModifierReleasesTheModifier) {
    using Counted = CountedModifier;
    Counted::deleted = 0;
    IDerivedObject* derived = CreateDerivedObject(NewBoxObject(1.0f, 1.0f, 1.0f));
    derived->AddModifier(new Counted);
    derived->AddModifier(new Counted, nullptr, 5); // past the bottom: appended there
    EXPECT_EQ(derived->NumModifiers(), 2);
    // Deleting a modifier must change the revision.
    unsigned revision = derived->Revision();
    // Index 1 is the modifier that was added first, now at the bottom.
    derived->DeleteModifier(1);
    EXPECT_NE(derived->Revision(), revision);
    EXPECT_EQ(Counted::deleted, 1);
    derived->DeleteModifier(7); // no such modifier
    EXPECT_EQ(derived->NumModifiers(), 1);
    // Deleting the derived object releases the modifier still on it.
    derived->DeleteThis();
    EXPECT_EQ(Counted::deleted, 2);
}

TEST_F(HostPipeline, InstancesShareOneObjectUntilTheLastNodeGoes) {
    using Counted = CountedTriObject;
    Counted::deleted = 0;
    Counted* shared = new Counted;
    INode* a = AddNode("A", shared);
    INode* b = AddNode("B", shared);
    EXPECT_EQ(a->GetObjectRef(), b->GetObjectRef());
    // Each node that uses the object counts as one holder.
    EXPECT_EQ(shared->HolderCount(), 2);
    // Deleting one node drops its hold, but the object stays alive.
    delete a;
    EXPECT_EQ(Counted::deleted, 0);
    // Giving the last node a new object drops the last hold, so the shared object is destroyed.
    b->SetObjectRef(NewBoxObject(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(Counted::deleted, 1);
}
