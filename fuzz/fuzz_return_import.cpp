// The import of a return file, after a real export of a small scene (two boxes with their materials, one
// of them an instance of the other's object) so that the keys it honours exist. A chunk key below the
// number of keys the export wrote stands for that key: the seeds use 0, 1, ... and keep working although
// the addresses behind keys change from run to run. Whatever the file holds, the import ends, deletes
// nothing it should not and leaves a scene that evaluates.
#include "export_scenes.h"
#include "quillex/export/export_driver.h"
#include "quillex/import/return_import.h"
#include "quillex/materials/export_lists.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The keys of the export's nodes and materials, in list order.
std::vector<uint64_t> ExportedKeys(const UtilityRecord& record) {
    std::vector<uint64_t> keys;
    for (const ExportEntry* list : {record.objectList, record.instanceList})
        for (const ExportEntry* entry = list; entry; entry = entry->next) {
            keys.push_back(reinterpret_cast<uintptr_t>(entry->node));
            for (const SlotCell* slot = entry->slots; slot; slot = slot->next)
                keys.push_back(reinterpret_cast<uintptr_t>(slot->material));
        }
    return keys;
}

// Replaces small keys of the top-level chunk headers by the exported keys they stand for.
void MapKeys(std::vector<uint8_t>& bytes, const std::vector<uint64_t>& keys) {
    size_t at = 0;
    while (at + 24 <= bytes.size()) {
        uint64_t key, chunkSize;
        std::memcpy(&key, &bytes[at + 8], 8);
        std::memcpy(&chunkSize, &bytes[at + 16], 8);
        if (key < keys.size())
            std::memcpy(&bytes[at + 8], &keys[key], 8);
        chunkSize &= 0xFFFFFFFFu;
        if (chunkSize > bytes.size())
            break;
        at += 24 + chunkSize;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile exported("export"), returned("return");
    UtilityRecord record = NewSceneRecord();
    INode* box = AddBox("Box01");
    AddNode("Box02", box->GetObjectRef())->SetMtl(box->GetMtl());
    if (!ExportScene(record, exported.Hold(nullptr, 0).c_str(), nullptr, AllNodes))
        abort();
    std::vector<uint8_t> bytes(data, data + size);
    MapKeys(bytes, ExportedKeys(record));
    ImportReturnFile(record, returned.Hold(bytes.data(), bytes.size()).c_str());
    for (INode* node : {box, record.rootNode->GetChildNode(1)})
        if (!node->EvalWorldState(0).obj)
            abort();
    ClearExportLists(record);
    return 0;
}
