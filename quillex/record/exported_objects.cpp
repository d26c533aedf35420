/*
 * Indexes what an export wrote by key. The constructor walks the object list and then the instance
 * list once, filling three hash maps. Node, ObjectOf and Material each look up one key and give
 * null when it is absent.
 */
#include "record/exported_objects.h"

#include <initializer_list>

namespace {

template <class Map> typename Map::mapped_type Find(const Map& map, uint64_t key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : found->second;
}

} // namespace

ExportedObjects::ExportedObjects(const UtilityRecord& record) {
    // emplace never overwrites, so a key that appears again keeps the value from its first
    // appearance.
    for (const ExportEntry* list : {record.objectList, record.instanceList})
        for (const ExportEntry* entry = list; entry; entry = entry->next) {
            // Lights, cameras and transform-only nodes get no return chunks.
            if (list == record.instanceList || entry->kind >= geometryEntryMin)
                nodes.emplace(KeyOf(entry->node), entry->node);
            // For geometry entries, kind holds the key of the node's object reference, so casting
            // it back gives the object.
            if (list == record.objectList && entry->kind >= geometryEntryMin)
                objects.emplace(KeyOf(entry->node), reinterpret_cast<Object*>(entry->kind));
            for (const SlotCell* slot = entry->slots; slot; slot = slot->next)
                if (slot->material)
                    materials.emplace(KeyOf(slot->material), slot->material);
        }
}

INode* ExportedObjects::Node(uint64_t key) const {
    return Find(nodes, key);
}

Object* ExportedObjects::ObjectOf(uint64_t key) const {
    return Find(objects, key);
}

StdMat2* ExportedObjects::Material(uint64_t key) const {
    return Find(materials, key);
}
