/*
 * Collects the keys an export gives its nodes and materials, and rewrites the keys of top-level
 * chunks in a return file's bytes. Keys are addresses widened to 64 bits; MapChunkKeys reads each
 * header's key at offset 8 and size at offset 16 in host byte order.
 */
#include "return_keys.h"

#include "quillex/exchange/exchange_contract.h"

#include <cstring>

std::vector<uint64_t> ExportedKeys(const UtilityRecord& record) {
    std::vector<uint64_t> keys;
    for (const ExportEntry* list : {record.objectList, record.instanceList})
        for (const ExportEntry* entry = list; entry; entry = entry->next) {
            // The node's address is its key, followed by each slot's material.
            keys.push_back(reinterpret_cast<uintptr_t>(entry->node));
            for (const SlotCell* slot = entry->slots; slot; slot = slot->next)
                keys.push_back(reinterpret_cast<uintptr_t>(slot->material));
        }
    return keys;
}

void MapChunkKeys(std::vector<uint8_t>& bytes, const std::function<uint64_t(uint64_t)>& map) {
    size_t at = 0;
    while (at + CHUNK_HEADER_SIZE <= bytes.size()) {
        uint64_t key, chunkSize;
        std::memcpy(&key, &bytes[at + 8], 8);
        std::memcpy(&chunkSize, &bytes[at + 16], 8);
        key = map(key);
        std::memcpy(&bytes[at + 8], &key, 8);
        // Only the low 32 bits of the size field step to the next header.
        chunkSize &= 0xFFFFFFFFu;
        if (chunkSize > bytes.size())
            break;
        at += CHUNK_HEADER_SIZE + chunkSize;
    }
}
