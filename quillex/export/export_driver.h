// One export: the whole exchange file for "Export Object", "Export Selected" or "Export Scene".
#pragma once

#include "exchange/chunk_file.h"
#include "export/parent_choice.h"
#include "materials/export_lists.h"

// Writes the exchange file at path: environment colour, materials, the node chunks of the collected
// objects, the active viewport and the instances. pickedNode is the node of "Export Object" (else null);
// without one, the choice says which nodes. Returns 1 when the file was written completely; otherwise
// tells the user why, leaves no file and returns 0.
int ExportScene(UtilityRecord& record, const char* path, INode* pickedNode, NodeChoice nodes);
// The same on a chunk file that the caller provides (closed; tests give one with a lower size limit).
int ExportScene(UtilityRecord& record, ChunkFile& chunkFile, const char* path, INode* pickedNode,
                NodeChoice nodes);

// One node chunk per object-list entry, in list order, each by its writer. Geometry chunks keep their
// parents or not as meshParents says (the export keeps them for the whole scene only); the others
// always keep theirs. Returns 0 when a node's mesh could not be made for want of memory, else 1.
int WriteObjects(UtilityRecord& record, ChunkFile& chunkFile, ParentChoice meshParents);

// Moves every geometry entry that shares its object reference with an earlier one to the instance
// list, its kind set to that earlier entry's node (its master). Moved entries keep their order: grouped
// by master, masters in object-list order.
void GroupInstances(UtilityRecord& record);
