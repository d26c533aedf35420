/*
 * Exports the scene to the exchange file: ExportScene opens a ChunkFile writer, and
 * WriteExchangeFile collects the entries, folds repeated geometry into instances, then writes the
 * environment, materials, objects, view and instances in that order before closing. Any failure,
 * including std::bad_alloc from the export's containers, ends in Refuse or in deleting the path,
 * so no partial file is left for the painting application.
 */
#include "export/export_driver.h"

#include "exchange/chunk_ids.h"
#include "exchange/exchange_contract.h"
#include "export/material_writer.h"
#include "export/mesh_writer.h"
#include "export/scene_writers.h"
#include "materials/export_lists.h"
#include "record/exported_objects.h"
#include "record/host_allocator.h"

#include <new>

namespace {

const char* const fileErrorMessage = "Error creating temp file";
const char* const noObjectMessage =
    "No Appropriate Object Found\n(Unsuitable Material Or No Paintable Object)";

void TellUser(UtilityRecord& record, const char* text) {
    MessageBoxA(record.hostInterface->GetMAXHWnd(), text, EXCHANGE_CAPTION, MB_OK);
}

// Ends an export: no lists, no file, the user told why.
int Refuse(UtilityRecord& record, ChunkFile& chunkFile, const char* path, const char* text) {
    ClearExportLists(record);
    // Its result is not checked, as the file it closes is deleted next.
    chunkFile.Close();
    DeleteFileA(path);
    TellUser(record, text);
    return 0;
}

void WriteEnvironment(UtilityRecord& record, ChunkFile& chunkFile) {
    Interval valid = FOREVER;
    const Point3 colour = record.hostInterface->GetBackGround(record.hostInterface->GetTime(), valid);
    const float rgb[3] = {colour.x, colour.y, colour.z};
    // Results go unchecked here: a byte that fails to reach the file sets the writer's failure,
    // which the Close in WriteExchangeFile reports.
    chunkFile.BeginChunk(CHUNK_ENVIRONMENT, 0, nullptr);
    chunkFile.Write(rgb, sizeof rgb);
    chunkFile.EndChunk();
}

// The export proper, once the file is open.
int WriteExchangeFile(UtilityRecord& record, ChunkFile& chunkFile, const char* path, INode* pickedNode,
                      NodeChoice nodes) {
    if (!CollectExportObjects(record, pickedNode, nodes))
        return Refuse(record, chunkFile, path, fileErrorMessage);
    if (record.geometryCount < 1)
        return Refuse(record, chunkFile, path, noObjectMessage);
    GroupInstances(record);

    WriteEnvironment(record, chunkFile);
    WriteMaterials(record, chunkFile);
    // Mesh parents are kept only for a whole-scene export, with no picked node and every node
    // chosen; instances always keep theirs.
    const int objectsWritten =
        WriteObjects(record, chunkFile, !pickedNode && nodes == AllNodes ? KeepParent : DropParent);
    WriteView(record, chunkFile);
    WriteInstances(record, chunkFile, KeepParent);
    // A file that could not be written whole (disk full, past the 32-bit positions, a mesh that memory
    // did not suffice for) must not reach the painting application.
    const int closed = chunkFile.Close();
    // A mesh that failed leaves objectsWritten at 0 even when Close succeeded, so that file is
    // deleted too.
    if (!closed || !objectsWritten) {
        DeleteFileA(path);
        TellUser(record, fileErrorMessage);
        return 0;
    }
    return 1;
}

} // namespace

// Each entry is written even after a failed mesh; only mesh results count, so lights, cameras and
// null nodes never make the result 0.
int WriteObjects(UtilityRecord& record, ChunkFile& chunkFile, ParentChoice meshParents) {
    int written = 1;
    for (const ExportEntry* entry = record.objectList; entry; entry = entry->next) {
        if (entry->kind >= geometryEntryMin)
            written &= WriteMeshNode(record, entry->node, entry->slots, chunkFile, meshParents);
        else if (entry->kind == lightEntry)
            WriteLightNode(record, entry->node, chunkFile);
        else if (entry->kind == cameraEntry)
            WriteCameraNode(record, entry->node, chunkFile);
        else if (entry->kind == nullEntry)
            WriteNullNode(record, entry->node, chunkFile);
    }
    return written;
}

int ExportScene(UtilityRecord& record, const char* path, INode* pickedNode, NodeChoice nodes) {
    ChunkFile chunkFile;
    return ExportScene(record, chunkFile, path, pickedNode, nodes);
}

int ExportScene(UtilityRecord& record, ChunkFile& chunkFile, const char* path, INode* pickedNode,
                NodeChoice nodes) {
    if (!chunkFile.Open(path, ChunkFile::ForWriting)) {
        TellUser(record, fileErrorMessage);
        return 0;
    }
    try {
        return WriteExchangeFile(record, chunkFile, path, pickedNode, nodes);
    } catch (const std::bad_alloc&) {
        // One of the export's containers could not grow: the host must not see the exception.
        return Refuse(record, chunkFile, path, fileErrorMessage);
    }
}

void GroupInstances(UtilityRecord& record) {
    // With fewer than two entries nothing can be grouped.
    if (!record.objectList || !record.objectList->next)
        return;
    // The first entry of an object reference is its master; later ones join its group. The groups are
    // found first, which may throw std::bad_alloc with the lists untouched; moving the entries then
    // allocates nothing.
    HostMap<UINT_PTR, size_t> groupOfObject;
    HostVector<INode*> masters;
    HostVector<HostVector<ExportEntry*>> groups;
    for (ExportEntry* entry = record.objectList; entry; entry = entry->next) {
        if (entry->kind < geometryEntryMin)
            continue;
        // A new value of kind opens a group whose index is the master's position in masters; every
        // later entry with that value joins the group.
        const auto [found, isNew] = groupOfObject.try_emplace(entry->kind, masters.size());
        if (isNew) {
            masters.push_back(entry->node);
            groups.emplace_back();
        } else {
            groups[found->second].push_back(entry);
        }
    }

    // The second pass unlinks every geometry entry whose node is not its group's master and leaves
    // the tail at the last entry kept.
    ExportEntry** link = &record.objectList;
    record.objectListTail = nullptr;
    while (ExportEntry* entry = *link) {
        if (entry->kind >= geometryEntryMin &&
            masters[groupOfObject.find(entry->kind)->second] != entry->node) {
            *link = entry->next;
            continue;
        }
        record.objectListTail = entry;
        link = &entry->next;
    }

    // Instances are appended after any already in the instance list, group by group in the order
    // their masters appeared.
    ExportEntry** instanceTail = &record.instanceList;
    while (*instanceTail)
        instanceTail = &(*instanceTail)->next;
    for (size_t group = 0; group < groups.size(); ++group) {
        for (ExportEntry* instance : groups[group]) {
            // The moved entry's kind now holds the master's KeyOf value instead of the shared one.
            instance->kind = KeyOf(masters[group]);
            instance->next = nullptr;
            *instanceTail = instance;
            instanceTail = &instance->next;
        }
    }
}
