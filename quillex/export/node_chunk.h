// What every node chunk shares: the node key, the placement (transform and parent reference), the
// references to other nodes through the holder map and the material slots; and the payload fields
// that all the export's writers write.
#pragma once

#include "exchange/chunk_file.h"
#include "export/parent_choice.h"
#include "record/exported_objects.h"

// One 32-bit field: an integer, a float, or a colour as three floats (r, g, b).
void WriteInt(ChunkFile& chunkFile, int value);
void WriteFloat(ChunkFile& chunkFile, float value);
void WriteColor(ChunkFile& chunkFile, const Color& color);

// The node's holder index, given the next one when it has none yet; 0 when memory ran out.
INT_PTR HolderIndex(UtilityRecord& record, INode* node);
// How a chunk names the node: 0 for none, the holder index of a master already written, otherwise the
// node key. Chunks store the low 32 bits.
UINT_PTR NodeReference(UtilityRecord& record, INode* node);
// True when an instance-list entry has this node as its master.
bool IsInstanceMaster(UtilityRecord& record, INode* node);

// Transform and parent reference of a node chunk: the object transform after world-space modifiers,
// relative to the parent's when the parent is kept (KeepParent, and the parent is not the scene root).
struct NodePlacement {
    Matrix3 transform;
    UINT_PTR parentReference;
};
NodePlacement PlaceNode(UtilityRecord& record, INode* node, ParentChoice parents);

// Begins the chunk id keyed by the node, named after it, and writes the placement.
void BeginNodeChunk(ChunkFile& chunkFile, unsigned int id, INode* node, const NodePlacement& placement);
// 48 bytes: the four rows (x, y, z axes, translation) of three floats each.
void WriteTransform(ChunkFile& chunkFile, const Matrix3& transform);
void WritePlacement(ChunkFile& chunkFile, const NodePlacement& placement);
// The low 32 bits of a reference or key.
void WriteReference(ChunkFile& chunkFile, UINT_PTR reference);
// Slot count, then per slot the low 32 bits of its material's identity (0 for an empty slot).
void WriteSlots(ChunkFile& chunkFile, const SlotCell* slots);
