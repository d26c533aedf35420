// Which nodes an export records, with which material slots, and how instances are grouped.
#include "export_scenes.h"
#include "quillex/export/export_driver.h"
#include "quillex/export/mesh_writer.h"
#include "quillex/export/node_chunk.h"
#include "quillex/materials/export_lists.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Entries = std::vector<std::pair<INode*, UINT_PTR>>;

// Walks the entry chain from the given head to the null terminator and collects each (node, kind)
// pair in list order, so a whole list can be compared in one EXPECT_EQ. A null head yields an
// empty vector.
Entries EntriesOf(const ExportEntry* entry) {
    Entries entries;
    for (; entry; entry = entry->next)
        entries.emplace_back(entry->node, entry->kind);
    return entries;
}

// Walks a node's slot chain the same way. A cell whose material is null stays as nullptr in the
// result, which is how the cases below write a slot with no usable material.
std::vector<StdMat2*> SlotsOf(const SlotCell* cell) {
    std::vector<StdMat2*> slots;
    for (; cell; cell = cell->next)
        slots.push_back(cell->material);
    return slots;
}

// The kind expected for a geometry entry is the node's object-or-WSM reference pointer read as an
// integer, so a geometry entry is keyed by the object it references.
UINT_PTR GeometryKind(INode* node) {
    return reinterpret_cast<UINT_PTR>(node->GetObjOrWSMRef());
}

// Builds a multi/sub-object material with exactly as many slots as given, filled in order. A
// nullptr in the list leaves that slot empty.
Mtl* Multi(std::initializer_list<Mtl*> subs) {
    Mtl* multi = NewMultiMtl(static_cast<int>(subs.size()));
    int i = 0;
    for (Mtl* sub : subs)
        multi->SetSubMtl(i++, sub);
    return multi;
}

// Puts the given material in sub-slot 0 of a new double-sided material; the cases below treat that
// slot as the front face.
Mtl* DoubleSided(Mtl* front) {
    Mtl* material = NewDoubleSidedMtl();
    material->SetSubMtl(0, front);
    return material;
}

// Each test starts from a fresh record, and teardown clears its export lists, so lists built in
// one test never reach the next.
class ExportLists : public ::testing::Test {
  protected:
    void SetUp() override { record = NewSceneRecord(); }
    void TearDown() override { ClearExportLists(record); }
    // Adds a mesh of three vertices and one face under an optional parent. This is the smallest
    // geometry the collector can record.
    INode* Mesh(const char* name, INode* parent = nullptr) {
        return AddNode(
            name, NewMeshObject({{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, {{0, 1, 2}}),
            parent);
    }
    UtilityRecord record;
};

TEST_F(ExportLists, MaterialSlotsThroughMultiSubObjectAndDoubleSided) {
    StdMat2* a = NewStandardMaterial("A");
    StdMat2* b = NewStandardMaterial("B");
    StdMat2* x = NewStandardMaterial("X");
    StdMat2* y = NewStandardMaterial("Y");
    struct Case {
        const char* label;
        Mtl* material;
        std::vector<StdMat2*> slots; // empty: the node is left out
    };
    // An unsuitable or empty sub-material becomes a null slot, but the node is kept while at least
    // one slot resolves. When no slot resolves, or the multi has no sub-materials, the node is
    // dropped. In the nested case the outer multi has four slots and slot 3 holds a two-slot
    // multi, so 3 mod 2 = 1 selects y.
    const Case cases[] = {
        {"standard", a, {a}},
        {"multi with an unsuitable middle", Multi({a, NewBlendMtl(), b}), {a, nullptr, b}},
        {"multi with an empty slot", Multi({a, nullptr}), {a, nullptr}},
        {"multi of unsuitable only", Multi({NewBlendMtl(), nullptr}), {}},
        {"multi without sub-materials", NewMultiMtl(0), {}},
        {"nested multi resolves slot 3 to its sub-material 3 mod 2",
         Multi({a, a, a, Multi({x, y})}),
         {a, a, a, y}},
        {"double sided", DoubleSided(b), {b}},
        {"double sided of unsuitable", DoubleSided(NewBlendMtl()), {}},
        {"multi holding double sided", Multi({DoubleSided(x), b}), {x, b}},
        {"other kind", NewBlendMtl(), {}},
    };
    // Keeps each node with its case, so each recorded entry can be matched back to its case by
    // node pointer whatever order the entries come in.
    std::vector<std::pair<INode*, const Case*>> nodes;
    for (const Case& test : cases) {
        INode* node = Mesh(test.label);
        node->SetMtl(test.material);
        nodes.emplace_back(node, &test);
    }
    // nullptr means no picked node, and AllNodes collects without regard to selection.
    CollectExportObjects(record, nullptr, AllNodes);

    int recorded = 0;
    // Each entry's case is found by a linear search. An entry for a node that no case created
    // fails the assertion.
    for (const ExportEntry* entry = record.objectList; entry; entry = entry->next) {
        const Case* test = nullptr;
        for (const auto& [node, which] : nodes)
            if (node == entry->node)
                test = which;
        ASSERT_TRUE(test);
        SCOPED_TRACE(test->label);
        // Every node here is geometry, so each recorded kind must equal the node's object
        // reference.
        EXPECT_EQ(entry->kind, GeometryKind(entry->node));
        EXPECT_EQ(SlotsOf(entry->slots), test->slots);
        ++recorded;
    }
    // Cases with an empty slot list add nothing, so expected counts the nodes that should be kept.
    // Both the number of entries walked and geometryCount must equal it.
    int expected = 0;
    for (const auto& [node, test] : nodes) {
        expected += test->slots.empty() ? 0 : 1;
        // Collecting must leave each node's assigned material in place, including on nodes it
        // leaves out.
        EXPECT_EQ(node->GetMtl(), test->material) << test->label << ": a node with a material keeps it";
    }
    EXPECT_EQ(recorded, expected);
    EXPECT_EQ(record.geometryCount, expected);
}

// A node with no material gets a new Standard (DMTL) material named after the node plus
// ".Material", which becomes its only slot. Mapping coordinates are also switched on. Clearing the
// lists afterwards does not remove that material from the node.
TEST_F(ExportLists, BareGeometryGetsANamedStandardMaterialThatStays) {
    INode* box = Mesh("Box01");
    box->Select(TRUE);
    CollectExportObjects(record, nullptr, SelectedNodes);
    ASSERT_EQ(record.geometryCount, 1);
    Mtl* material = box->GetMtl();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->ClassID(), Class_ID(DMTL_CLASS_ID, 0));
    EXPECT_STREQ(material->GetName().data(), "Box01.Material");
    EXPECT_EQ(SlotsOf(record.objectList->slots), std::vector<StdMat2*>{static_cast<StdMat2*>(material)});
    EXPECT_TRUE(box->EvalWorldState(0, TRUE).obj->HasUVW()) << "mapping coordinates switched on";
    ClearExportLists(record);
    EXPECT_EQ(box->GetMtl(), material);
}

// The blended mesh resolves to no slots, so it is dropped and not counted. The light and the
// camera are still recorded, with their own entry kinds, in the order they were added.
TEST_F(ExportLists, UnsuitableMaterialLeavesLightsAndCamerasOnly) {
    INode* light = AddNode("Omni01", NewDefaultLight(OMNI_LIGHT));
    INode* camera = AddNode("Camera01", NewDefaultCamera(FALSE));
    Mesh("Blended")->SetMtl(NewBlendMtl());
    CollectExportObjects(record, nullptr, AllNodes);
    EXPECT_EQ(record.geometryCount, 0);
    EXPECT_EQ(EntriesOf(record.objectList), (Entries{{light, lightEntry}, {camera, cameraEntry}}));
}

TEST_F(ExportLists, NodeStatesDecideBetweenGeometryNullAndNothing) {
    // Each node has a material, so only its state decides.
    StdMat2* material = NewStandardMaterial("Shared");
    const auto mesh = [&](const char* name, INode* parent = nullptr) {
        INode* node = Mesh(name, parent);
        node->SetMtl(material);
        node->Select(TRUE);
        return node;
    };
    INode* hiddenParent = mesh("HiddenParent");
    hiddenParent->Hide(TRUE);
    INode* visibleChild = mesh("VisibleChild", hiddenParent);
    mesh("HiddenLeaf")->Hide(TRUE);
    INode* frozenParent = mesh("FrozenParent");
    frozenParent->Freeze(TRUE);
    mesh("FrozenChild", frozenParent)->Hide(TRUE);
    INode* bone = AddNode("Bone", NewBoneObject());
    bone->SetMtl(material);
    INode* boneChild = mesh("BoneChild", bone);
    AddNode("NeverPainted", NewNeverPaintedObject())->SetMtl(material);
    GeomObject* unrenderable = NewBoxObject(1, 1, 1);
    unrenderable->SetRenderable(FALSE);
    INode* unrenderableParent = AddNode("Unrenderable", unrenderable);
    INode* unrenderableChild = mesh("UnrenderableChild", unrenderableParent);
    INode* shape = AddNode("Shape", NewSplineShape());
    INode* unselectedTarget = mesh("UnselectedTarget");
    unselectedTarget->Select(FALSE);
    INode* camera = AddNode("Camera01", NewDefaultCamera(TRUE), shape);
    camera->SetTarget(unselectedTarget);
    INode* unselectedParent = mesh("UnselectedParent");
    unselectedParent->Select(FALSE);
    INode* selectedChild = mesh("SelectedChild", unselectedParent);
    INode* hiddenLight = AddNode("HiddenLight", NewDefaultLight(FSPOT_LIGHT));
    hiddenLight->Hide(TRUE);

    // Hidden, frozen, bone, unrenderable and shape nodes show up as null entries. FrozenParent is
    // one even though its only child is hidden and absent. HiddenLeaf, FrozenChild, the
    // never-painted object and UnselectedParent are absent, although UnselectedParent's child is
    // recorded. The camera's unselected target is recorded after the camera even though it was
    // added first. A hidden light is still recorded as a light.
    CollectExportObjects(record, nullptr, SelectedNodes);
    EXPECT_EQ(EntriesOf(record.objectList), (Entries{
                                                {hiddenParent, nullEntry},
                                                {visibleChild, GeometryKind(visibleChild)},
                                                {frozenParent, nullEntry},
                                                {bone, nullEntry},
                                                {boneChild, GeometryKind(boneChild)},
                                                {unrenderableParent, nullEntry},
                                                {unrenderableChild, GeometryKind(unrenderableChild)},
                                                {shape, nullEntry},
                                                {camera, cameraEntry},
                                                {unselectedTarget, nullEntry},
                                                {selectedChild, GeometryKind(selectedChild)},
                                                {hiddenLight, lightEntry},
                                            }));
    // Only the four geometry entries count: VisibleChild, BoneChild, UnrenderableChild and
    // SelectedChild. Null, camera and light entries add nothing to geometryCount.
    EXPECT_EQ(record.geometryCount, 4);
}

// With nothing selected, neither box is recorded, yet the spot light is, and its target follows it
// as a null entry.
TEST_F(ExportLists, ExportSelectedWithNothingSelectedRecordsNoGeometry) {
    INode* light = AddNode("Spot", NewDefaultLight(TSPOT_LIGHT));
    INode* target = AddNode("Spot.Target", NewTargetObject());
    light->SetTarget(target);
    INode* parent = AddBox("Parent");
    AddBox("Child", parent);
    CollectExportObjects(record, nullptr, SelectedNodes);
    EXPECT_EQ(record.geometryCount, 0);
    EXPECT_EQ(EntriesOf(record.objectList), (Entries{{light, lightEntry}, {target, nullEntry}}));
}

TEST_F(ExportLists, ExportObjectTakesTheWholeClosedGroupButOnlyThePickedNodeOfAnOpenOne) {
    // Runs the same scene once closed and once open. The record is renewed at the top of each pass
    // after being cleared at the end of the one before.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "open group" : "closed group");
        record = NewSceneRecord();
        INode* head = AddNode("Group01", NewDummyObject());
        head->SetGroupHead(TRUE);
        head->SetGroupHeadOpen(open);
        INode* members[2] = {AddBox("A", head), AddBox("B", head)};
        for (INode* member : members) {
            member->SetGroupMember(TRUE);
            member->SetGroupMemberOpen(open);
        }
        INode* outside = AddBox("Outside");
        // Picking the second member of a closed group sets pickGroupHead to the head and records
        // both members. In an open group pickGroupHead stays null and only the picked member is
        // recorded. In both passes the head comes first as a null entry, and the box outside the
        // group is never recorded.
        CollectExportObjects(record, members[1], AllNodes);
        EXPECT_EQ(record.pickedNode, members[1]);
        EXPECT_EQ(record.pickGroupHead, open ? nullptr : head);
        Entries expected{{head, nullEntry}};
        if (!open)
            expected.emplace_back(members[0], GeometryKind(members[0]));
        expected.emplace_back(members[1], GeometryKind(members[1]));
        EXPECT_EQ(EntriesOf(record.objectList), expected);
        (void)outside;
        ClearExportLists(record);
    }
}

TEST_F(ExportLists, ClearingTwiceLeavesAnEmptyRecord) {
    INode* box = AddBox("Box01");
    // A second node shares the first box's object and material, so grouping makes an instance. The
    // HolderIndex call gives the holder map and counter something to reset. Every list must then
    // be empty after a clear, and a second clear must do no harm.
    AddNode("Box02", box->GetObjectRef())->SetMtl(box->GetMtl());
    CollectExportObjects(record, nullptr, AllNodes);
    GroupInstances(record);
    HolderIndex(record, box);
    ASSERT_NE(record.instanceList, nullptr);
    ClearExportLists(record);
    ClearExportLists(record);
    EXPECT_EQ(record.objectList, nullptr);
    EXPECT_EQ(record.objectListTail, nullptr);
    EXPECT_EQ(record.instanceList, nullptr);
    EXPECT_EQ(record.holderMap, nullptr);
    EXPECT_EQ(record.holderCounter, 0);
    EXPECT_EQ(record.geometryCount, 0);
}

// GroupInstances on object lists made of entries whose kinds stand for objects.
class GroupingInstances : public ExportLists {
  protected:
    INode* Node(const char* name) { return AddNode(name, nullptr); }
    // Adds an entry with the given kind and no slots, straight through AppendEntry and not through
    // collection.
    void Append(INode* node, UINT_PTR kind) { AppendEntry(record, node, kind, nullptr); }
};

// The first entry with a given kind stays in the object list as the master. Later entries with the
// same kind move, in order, to the instance list, and their kind becomes the master node's
// pointer. The tail is moved to the last entry that remains.
TEST_F(GroupingInstances, LaterUsersOfAnObjectMoveBehindTheirMaster) {
    const UINT_PTR objectX = 0x10000, objectY = 0x20000;
    INode *a = Node("A"), *b = Node("B"), *c = Node("C"), *d = Node("D");
    Append(a, objectX);
    Append(b, objectX);
    Append(c, objectX);
    Append(d, objectY);
    GroupInstances(record);
    EXPECT_EQ(EntriesOf(record.objectList), (Entries{{a, objectX}, {d, objectY}}));
    EXPECT_EQ(EntriesOf(record.instanceList),
              (Entries{{b, reinterpret_cast<UINT_PTR>(a)}, {c, reinterpret_cast<UINT_PTR>(a)}}));
    EXPECT_EQ(record.objectListTail->node, d);
}

// The instance list is ordered by master position. x2 was appended after y2 but comes first
// because its master x1 comes before y1. The light's kind matches nothing, so it stays.
TEST_F(GroupingInstances, GroupsFollowTheOrderOfTheirMasters) {
    const UINT_PTR objectX = 0x10000, objectY = 0x20000;
    INode *x1 = Node("X1"), *light = Node("Light"), *y1 = Node("Y1"), *y2 = Node("Y2"), *x2 = Node("X2");
    Append(x1, objectX);
    Append(light, lightEntry);
    Append(y1, objectY);
    Append(y2, objectY);
    Append(x2, objectX);
    GroupInstances(record);
    EXPECT_EQ(EntriesOf(record.objectList), (Entries{{x1, objectX}, {light, lightEntry}, {y1, objectY}}));
    EXPECT_EQ(EntriesOf(record.instanceList),
              (Entries{{x2, reinterpret_cast<UINT_PTR>(x1)}, {y2, reinterpret_cast<UINT_PTR>(y1)}}));
    EXPECT_EQ(record.objectListTail->node, y1);
    // The tail now points at y1, so appending links the new entry after y1 and the object list
    // grows from three entries to four.
    AppendEntry(record, light, nullEntry, nullptr);
    EXPECT_EQ(EntriesOf(record.objectList).size(), 4u) << "the tail still ends the list";
}

// With all kinds distinct nothing moves, and the instance list stays null.
TEST_F(GroupingInstances, NoSharedObjectsLeaveTheInstanceListEmpty) {
    INode *a = Node("A"), *b = Node("B");
    Append(a, 0x10000);
    Append(b, 0x20000);
    GroupInstances(record);
    EXPECT_EQ(EntriesOf(record.objectList).size(), 2u);
    EXPECT_EQ(record.instanceList, nullptr);
}

} // namespace
