// The import of a return file, after the lists of an export of a small scene (two boxes with their
// materials, one of them an instance of the other's object) so that the keys it honours exist; the lists
// are made as the export makes them, without writing its file, which the import does not read. A chunk
// key below the number of the export's keys stands for that key: the seeds use 0, 1, ... and keep working
// although the addresses behind keys change from run to run. Whatever the file holds, the import ends,
// deletes nothing it should not and leaves a scene that evaluates.
#include "export_scenes.h"
#include "return_keys.h"
#include "quillex/export/export_driver.h"
#include "quillex/import/return_import.h"
#include "quillex/materials/export_lists.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile returned("return");
    UtilityRecord record = NewSceneRecord();
    INode* box = AddBox("Box01");
    AddNode("Box02", box->GetObjectRef())->SetMtl(box->GetMtl());
    if (!CollectExportObjects(record, nullptr, AllNodes))
        abort();
    GroupInstances(record);
    std::vector<uint8_t> bytes(data, data + size);
    const std::vector<uint64_t> keys = ExportedKeys(record);
    MapChunkKeys(bytes, [&keys](uint64_t key) { return key < keys.size() ? keys[key] : key; });
    ImportReturnFile(record, returned.Hold(bytes.data(), bytes.size()).c_str());
    for (INode* node : {box, record.rootNode->GetChildNode(1)})
        if (!node->EvalWorldState(0).obj)
            abort();
    ClearExportLists(record);
    return 0;
}
