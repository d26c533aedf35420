/*
 * Builds the object list of an export. CollectExportObjects frees the previous lists, finds the
 * group head when the picked node sits in a closed group, and visits each child of the scene root
 * depth first. VisitNode evaluates each node and appends a light, camera or null entry. For
 * visible, unfrozen, renderable geometry it builds the Standard material slots and hands them to
 * RecordGeometry when the node is wanted. Whichever entry takes a slot list owns it, and every
 * path that drops one frees it. A failed evaluation or allocation returns 0, which ends the whole
 * walk.
 */
#include "materials/export_lists.h"

#include "record/exported_objects.h"

namespace {

bool IsClass(Mtl* material, ULONG classPartA) {
    return material->ClassID() == Class_ID(classPartA, 0);
}

bool IsStandard(Mtl* material) {
    return material && IsClass(material, DMTL_CLASS_ID);
}

void FreeEntries(ExportEntry* entry) {
    while (entry) {
        ExportEntry* next = entry->next;
        FreeSlotCells(entry->slots);
        delete entry;
        entry = next;
    }
}

bool HasFilledSlot(const SlotCell* slots) {
    for (; slots; slots = slots->next)
        if (slots->material)
            return true;
    return false;
}

// Whether the node's pipeline starts from an object: its evaluation then gives an object unless memory
// ran out.
bool HasBaseObject(INode* node) {
    Object* object = node->GetObjectRef();
    // Derived objects wrap the next object down through GetObjRef, so unwrapping them shows
    // whether a base object is at the bottom.
    while (object && object->SuperClassID() == GEN_DERIVOB_CLASS_ID)
        object = static_cast<IDerivedObject*>(object)->GetObjRef();
    return object != nullptr;
}

bool IsGroupedShut(INode* node) {
    return (node->IsGroupMember() && !node->IsOpenGroupMember()) ||
           (node->IsGroupHead() && !node->IsOpenGroupHead());
}

bool IsWanted(const UtilityRecord& record, INode* node, NodeChoice nodes) {
    // With no picked node, AllNodes takes every node and SelectedNodes only the selected ones.
    // With a picked node, only that node counts, or any node whose group head is pickGroupHead.
    if (!record.pickedNode && (nodes == AllNodes || node->Selected()))
        return true;
    if (node == record.pickedNode)
        return true;
    return record.pickGroupHead && FindGroupHead(node) == record.pickGroupHead;
}

// Gives bare geometry a new default material, and the node's slots that one material; 0, the node
// unchanged, when memory ran out.
int GiveDefaultMaterial(INode* node, Object* evaluated, SlotCell*& slots) {
    CStr name(node->GetName());
    name += ".Material";
    StdMat2* created = CreateDefaultMaterial(name);
    // The node's material is left alone until both the material and its cell exist. If the cell
    // fails, the new material is deleted so that nothing is left without an owner.
    SlotCell* cell = created ? new SlotCell{created, nullptr} : nullptr;
    if (!cell) {
        if (created)
            created->DeleteThis();
        return 0;
    }
    evaluated->SetGenUVW(TRUE);
    node->SetMtl(created);
    // The caller only gets here with no material, so BuildMaterialSlots left slots null. It is
    // freed anyway and replaced by the single new cell.
    FreeSlotCells(slots);
    slots = cell;
    return 1;
}

// The end of VisitNode for wanted geometry: gives bare geometry a default material and records the node
// when it has a usable material. The list takes the slots. 0 when memory ran out.
int RecordGeometry(UtilityRecord& record, INode* node, Object* evaluated, Mtl* material, SlotCell* slots,
                   TimeValue t) {
    if (!HasFilledSlot(slots) && !material && !GiveDefaultMaterial(node, evaluated, slots)) {
        FreeSlotCells(slots);
        return 0;
    }
    // Reached with no filled slot when the node has a material but no slot resolves to a Standard
    // one. The node is then not recorded, which is not a failure, so 1 is returned.
    if (!HasFilledSlot(slots)) {
        FreeSlotCells(slots);
        return 1;
    }
    node->EvalWorldState(t, TRUE);
    // The entry's kind holds the address of the node's object-or-WSM reference. ExportedObjects
    // later reads it back as the object.
    if (!AppendEntry(record, node, KeyOf(node->GetObjOrWSMRef()), slots))
        return 0;
    ++record.geometryCount;
    return 1;
}

} // namespace

void FreeSlotCells(SlotCell* slots) {
    while (slots) {
        SlotCell* next = slots->next;
        delete slots;
        slots = next;
    }
}

void ClearExportLists(UtilityRecord& record) {
    FreeEntries(record.objectList);
    FreeEntries(record.instanceList);
    record.objectList = nullptr;
    record.instanceList = nullptr;
    record.objectListTail = nullptr;
    for (HolderCell* cell = record.holderMap; cell;) {
        HolderCell* next = cell->next;
        delete cell;
        cell = next;
    }
    record.holderMap = nullptr;
    record.holderCounter = 0;
    record.geometryCount = 0;
}

int CollectExportObjects(UtilityRecord& record, INode* pickedNode, NodeChoice nodes) {
    INode* root = record.hostInterface->GetRootNode();
    const int children = root->NumberOfChildren();
    record.pickedNode = pickedNode;
    ClearExportLists(record);
    record.pickGroupHead = nullptr;
    // A picked node that is a member of a closed group, or the head of one, widens the pick to
    // every node under the same group head.
    if (pickedNode && IsGroupedShut(pickedNode))
        record.pickGroupHead = FindGroupHead(pickedNode);
    for (int i = 0; i < children; ++i)
        if (!VisitNode(record, root->GetChildNode(i), nodes))
            return 0;
    return 1;
}

INode* FindGroupHead(INode* node) {
    for (; node; node = node->GetParentNode())
        if (node->IsGroupHead())
            return node;
    return nullptr;
}

int VisitNode(UtilityRecord& record, INode* node, NodeChoice nodes) {
    if (!node)
        return 1;
    const TimeValue t = record.hostInterface->GetTime();
    Object* evaluated = node->EvalWorldState(t, TRUE).obj;
    // A null result for a node with a base object means the host could not evaluate it. A node
    // with no base object goes on with superclass 0 and may still get a null entry.
    if (!evaluated && HasBaseObject(node))
        return 0;
    const Class_ID classID = evaluated ? evaluated->ClassID() : Class_ID();
    const SClass_ID superClassID = evaluated ? evaluated->SuperClassID() : 0;
    // Hidden, frozen, bone and NEVER_PAINTED objects are never recorded as geometry, but they can
    // still get a null entry.
    const bool excluded = node->IsHidden(0, FALSE) || node->IsFrozen() || classID == BONE_OBJ_CLASSID ||
                          classID == NEVER_PAINTED_OBJ_CLASSID;
    const int children = node->NumberOfChildren();

    int recorded = 1;
    if (superClassID == LIGHT_CLASS_ID) {
        recorded = AppendEntry(record, node, lightEntry, nullptr);
    } else if (superClassID == CAMERA_CLASS_ID) {
        recorded = AppendEntry(record, node, cameraEntry, nullptr);
    } else if (excluded || superClassID != GEOMOBJECT_CLASS_ID || !evaluated->IsRenderable()) {
        // A node that is not recorded as geometry is still listed as a null entry when it is a
        // target or has children.
        if (node->IsTarget() || children > 0)
            recorded = AppendEntry(record, node, nullEntry, nullptr);
    } else {
        Mtl* material = node->GetMtl();
        SlotCell* slots = nullptr;
        // The slots are built before the wanted test, so an unwanted node frees them straight
        // away. A failure here ends the walk.
        if (!BuildMaterialSlots(material, slots))
            return 0;
        if (IsWanted(record, node, nodes)) {
            recorded = RecordGeometry(record, node, evaluated, material, slots, t);
        } else {
            FreeSlotCells(slots);
            if (node->IsTarget())
                recorded = AppendEntry(record, node, nullEntry, nullptr);
        }
    }
    if (!recorded)
        return 0;

    // A node's children are visited only after its own entry is appended, so the list is in
    // depth-first preorder. The recursion is as deep as the tree.
    for (int i = 0; i < children; ++i)
        if (!VisitNode(record, node->GetChildNode(i), nodes))
            return 0;
    return 1;
}

int AppendEntry(UtilityRecord& record, INode* node, UINT_PTR kind, SlotCell* slots) {
    ExportEntry* entry = new ExportEntry{node, kind, slots, nullptr};
    if (!entry) {
        FreeSlotCells(slots);
        return 0;
    }
    // objectListTail is read only when objectList is non-null. This appends in visit order without
    // walking the list.
    if (record.objectList)
        record.objectListTail->next = entry;
    else
        record.objectList = entry;
    record.objectListTail = entry;
    return 1;
}

int BuildMaterialSlots(Mtl* material, SlotCell*& slots) {
    slots = nullptr;
    if (!material)
        return 1;
    int count = 0;
    // A Multi/Sub-Object material gives one slot per sub-material and a Double Sided one gives one
    // slot. Any other material has count 0 and gets a single cell only when it is itself Standard.
    if (IsClass(material, MULTI_CLASS_ID))
        count = material->NumSubMtls();
    else if (IsClass(material, DOUBLESIDED_CLASS_ID))
        count = 1;
    if (count < 1) {
        if (IsStandard(material) && !(slots = new SlotCell{static_cast<StdMat2*>(material), nullptr}))
            return 0;
        return 1;
    }
    SlotCell** tail = &slots;
    for (int i = 0; i < count; ++i) {
        // A slot that resolves to nothing still gets a null cell, so cell i always stands for
        // material ID slot i.
        Mtl* resolved = ResolveSlotMaterial(material->GetSubMtl(i), i);
        SlotCell* cell =
            new SlotCell{IsStandard(resolved) ? static_cast<StdMat2*>(resolved) : nullptr, nullptr};
        if (!cell) {
            FreeSlotCells(slots);
            slots = nullptr;
            return 0;
        }
        *tail = cell;
        // tail points at the last cell's next field, so each new cell is linked in slot order
        // without a walk.
        tail = &cell->next;
    }
    return 1;
}

Mtl* ResolveSlotMaterial(Mtl* material, int slotIndex) {
    if (!material)
        return nullptr;
    if (IsClass(material, MULTI_CLASS_ID)) {
        const int count = material->NumSubMtls();
        if (count <= 0)
            return nullptr;
        // A nested Multi/Sub-Object wraps the index. For example, slot 5 of a nested material with
        // 3 sub-materials takes sub-material 2 and resolves it with index 2.
        const int r = slotIndex % count;
        return ResolveSlotMaterial(material->GetSubMtl(r), r);
    }
    if (IsStandard(material))
        return material;
    if (IsClass(material, DOUBLESIDED_CLASS_ID))
        return ResolveSlotMaterial(material->GetSubMtl(0), 0);
    return nullptr;
}

StdMat2* CreateDefaultMaterial(const char* name) {
    StdMat2* material = NewDefaultStdMat();
    if (material)
        material->SetName(CStr(name));
    return material;
}
