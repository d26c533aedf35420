#include "materials/export_lists.h"

#include "record/exported_objects.h"

#include <new>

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
    while (object && object->SuperClassID() == GEN_DERIVOB_CLASS_ID)
        object = static_cast<IDerivedObject*>(object)->GetObjRef();
    return object != nullptr;
}

bool IsGroupedShut(INode* node) {
    return (node->IsGroupMember() && !node->IsOpenGroupMember()) ||
           (node->IsGroupHead() && !node->IsOpenGroupHead());
}

bool IsWanted(const UtilityRecord& record, INode* node, NodeChoice nodes) {
    if (!record.pickedNode && (nodes == AllNodes || node->Selected()))
        return true;
    if (node == record.pickedNode)
        return true;
    return record.pickGroupHead && FindGroupHead(node) == record.pickGroupHead;
}

// The end of VisitNode for wanted geometry: gives bare geometry a default material and records the node
// when it has a usable material.
void RecordGeometry(UtilityRecord& record, INode* node, Object* evaluated, Mtl* material, SlotCell* slots,
                    TimeValue t) {
    if (!HasFilledSlot(slots) && !material) {
        CStr name(node->GetName());
        name += ".Material";
        if (StdMat2* created = CreateDefaultMaterial(name)) {
            evaluated->SetGenUVW(TRUE);
            node->SetMtl(created);
            FreeSlotCells(slots);
            slots = new (std::nothrow) SlotCell{created, nullptr};
        }
    }
    if (!HasFilledSlot(slots)) {
        FreeSlotCells(slots);
        return;
    }
    node->EvalWorldState(t, TRUE);
    AppendEntry(record, node, KeyOf(node->GetObjOrWSMRef()), slots);
    ++record.geometryCount;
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
    if (!evaluated && HasBaseObject(node))
        return 0;
    const Class_ID classID = evaluated ? evaluated->ClassID() : Class_ID();
    const SClass_ID superClassID = evaluated ? evaluated->SuperClassID() : 0;
    const bool excluded = node->IsHidden(0, FALSE) || node->IsFrozen() || classID == BONE_OBJ_CLASSID ||
                          classID == NEVER_PAINTED_OBJ_CLASSID;
    const int children = node->NumberOfChildren();

    if (superClassID == LIGHT_CLASS_ID) {
        AppendEntry(record, node, lightEntry, nullptr);
    } else if (superClassID == CAMERA_CLASS_ID) {
        AppendEntry(record, node, cameraEntry, nullptr);
    } else if (excluded || superClassID != GEOMOBJECT_CLASS_ID || !evaluated->IsRenderable()) {
        if (node->IsTarget() || children > 0)
            AppendEntry(record, node, nullEntry, nullptr);
    } else {
        Mtl* material = node->GetMtl();
        SlotCell* slots = BuildMaterialSlots(material);
        if (IsWanted(record, node, nodes)) {
            RecordGeometry(record, node, evaluated, material, slots, t);
        } else {
            FreeSlotCells(slots);
            if (node->IsTarget())
                AppendEntry(record, node, nullEntry, nullptr);
        }
    }

    for (int i = 0; i < children; ++i)
        if (!VisitNode(record, node->GetChildNode(i), nodes))
            return 0;
    return 1;
}

void AppendEntry(UtilityRecord& record, INode* node, UINT_PTR kind, SlotCell* slots) {
    ExportEntry* entry = new (std::nothrow) ExportEntry{node, kind, slots, nullptr};
    if (!entry) {
        FreeSlotCells(slots);
        return;
    }
    if (record.objectList)
        record.objectListTail->next = entry;
    else
        record.objectList = entry;
    record.objectListTail = entry;
}

SlotCell* BuildMaterialSlots(Mtl* material) {
    if (!material)
        return nullptr;
    int count = 0;
    if (IsClass(material, MULTI_CLASS_ID))
        count = material->NumSubMtls();
    else if (IsClass(material, DOUBLESIDED_CLASS_ID))
        count = 1;
    if (count < 1)
        return IsStandard(material) ? new (std::nothrow) SlotCell{static_cast<StdMat2*>(material), nullptr}
                                    : nullptr;
    SlotCell* head = nullptr;
    SlotCell** tail = &head;
    for (int i = 0; i < count; ++i) {
        Mtl* resolved = ResolveSlotMaterial(material->GetSubMtl(i), i);
        SlotCell* cell = new (std::nothrow)
            SlotCell{IsStandard(resolved) ? static_cast<StdMat2*>(resolved) : nullptr, nullptr};
        if (!cell)
            break;
        *tail = cell;
        tail = &cell->next;
    }
    return head;
}

Mtl* ResolveSlotMaterial(Mtl* material, int slotIndex) {
    if (!material)
        return nullptr;
    if (IsClass(material, MULTI_CLASS_ID)) {
        const int count = material->NumSubMtls();
        if (count <= 0)
            return nullptr;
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
