/*
 * Keeps one exchange's export alive while the painting application works. The constructor moves
 * the record's interface, root, lists and holder map into a private record and clears the record's
 * pointers. It then holds a reference on each geometry object and on each filled slot's material.
 */
#include "import/exchange_hold.h"

#include "materials/export_lists.h"

#include <initializer_list>

template <class Hold> void ExchangeHold::ForEachTarget(Hold hold) const {
    for (const ExportEntry* list : {exchange.objectList, exchange.instanceList})
        for (const ExportEntry* entry = list; entry; entry = entry->next) {
            // The object list's geometry entries hold their node's object; instance entries hold the
            // master node instead.
            if (list == exchange.objectList && entry->kind >= geometryEntryMin)
                hold(reinterpret_cast<Object*>(entry->kind));
            for (const SlotCell* slot = entry->slots; slot; slot = slot->next)
                if (slot->material)
                    hold(slot->material);
        }
}

ExchangeHold::ExchangeHold(UtilityRecord& record) {
    exchange.hostInterface = record.hostInterface;
    exchange.rootNode = record.rootNode;
    exchange.objectList = record.objectList;
    exchange.instanceList = record.instanceList;
    exchange.objectListTail = record.objectListTail;
    exchange.holderMap = record.holderMap;
    // Once cleared, the record can no longer free lists that this hold now owns.
    record.objectList = record.instanceList = record.objectListTail = nullptr;
    record.holderMap = nullptr;
    ForEachTarget([](ReferenceTarget* target) { target->HoldRef(); });
}

ExchangeHold::~ExchangeHold() {
    // The references are dropped before the lists are freed, because the walk reads the lists; it
    // visits the same targets the constructor held.
    ForEachTarget([](ReferenceTarget* target) { target->DropRef(); });
    ClearExportLists(exchange);
}
