#include "record/exported_objects.h"

#include <initializer_list>

INode* ExportedNode(const UtilityRecord& record, uint64_t key) {
    for (const ExportEntry* entry = record.objectList; entry; entry = entry->next)
        if (entry->kind >= ENTRY_GEOMETRY_MIN && KeyOf(entry->node) == key)
            return entry->node;
    for (const ExportEntry* entry = record.instanceList; entry; entry = entry->next)
        if (KeyOf(entry->node) == key)
            return entry->node;
    return nullptr;
}

StdMat2* ExportedMaterial(const UtilityRecord& record, uint64_t key) {
    for (const ExportEntry* list : {record.objectList, record.instanceList})
        for (const ExportEntry* entry = list; entry; entry = entry->next)
            for (const SlotCell* slot = entry->slots; slot; slot = slot->next)
                if (slot->material && KeyOf(slot->material) == key)
                    return slot->material;
    return nullptr;
}
