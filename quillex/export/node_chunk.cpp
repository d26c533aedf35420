/*
 * Writes the fields shared by node chunks: ints, floats, colours, transforms, parent references
 * and slot lists, and keeps the holder map that numbers instance masters. PlaceNode gives a node's
 * transform relative to its kept parent, and NodeReference names that parent by holder index when
 * it has one, else by its key; a parent registered in the holder map only after its child was
 * placed is named by its key.
 */
#include "export/node_chunk.h"

void WriteInt(ChunkFile& chunkFile, int value) {
    chunkFile.Write(&value, 4);
}

void WriteFloat(ChunkFile& chunkFile, float value) {
    chunkFile.WriteFloats(&value, 1);
}

void WriteColor(ChunkFile& chunkFile, const Color& color) {
    const float rgb[3] = {color.r, color.g, color.b};
    chunkFile.WriteFloats(rgb, 3);
}

INT_PTR HolderIndex(UtilityRecord& record, INode* node) {
    for (const HolderCell* cell = record.holderMap; cell; cell = cell->next)
        if (cell->node == node)
            return cell->index;
    // Holders are numbered 1, 2, 3 in the order they are first asked for, so 0 can signal that no
    // cell was made; the new cell goes to the front of the map.
    HolderCell* cell = new HolderCell{node, record.holderCounter + 1, record.holderMap};
    if (!cell)
        return 0;
    record.holderMap = cell;
    return ++record.holderCounter;
}

UINT_PTR NodeReference(UtilityRecord& record, INode* node) {
    if (!node)
        return 0;
    for (const HolderCell* cell = record.holderMap; cell; cell = cell->next)
        if (cell->node == node)
            return static_cast<UINT_PTR>(cell->index);
    return KeyOf(node);
}

bool IsInstanceMaster(UtilityRecord& record, INode* node) {
    for (const ExportEntry* entry = record.instanceList; entry; entry = entry->next)
        if (entry->kind == KeyOf(node))
            return true;
    return false;
}

NodePlacement PlaceNode(UtilityRecord& record, INode* node, ParentChoice parents) {
    const TimeValue t = record.hostInterface->GetTime();
    // Parent reference 0 stands for no parent.
    NodePlacement placement{node->GetObjTMAfterWSM(t), 0};
    INode* parent = node->GetParentNode();
    // A root-level node, or any node when parents are dropped, keeps its world transform and
    // reference 0.
    if (parents == DropParent || parent == record.rootNode)
        parent = nullptr;
    // Multiplying by the parent's inverse makes the transform local, so that the file's child
    // times parent gives back the world transform.
    if (parent)
        placement.transform = placement.transform * Inverse(parent->GetObjTMAfterWSM(t));
    placement.parentReference = NodeReference(record, parent);
    return placement;
}

void BeginNodeChunk(ChunkFile& chunkFile, unsigned int id, INode* node, const NodePlacement& placement) {
    chunkFile.BeginChunk(id, KeyOf(node), node->GetName());
    WritePlacement(chunkFile, placement);
}

void WriteTransform(ChunkFile& chunkFile, const Matrix3& transform) {
    float rows[12];
    // Four rows of three: the three axes, then the translation.
    for (int row = 0; row < 4; ++row)
        for (int axis = 0; axis < 3; ++axis)
            rows[row * 3 + axis] = transform[row][axis];
    chunkFile.WriteFloats(rows, 12);
}

void WritePlacement(ChunkFile& chunkFile, const NodePlacement& placement) {
    WriteTransform(chunkFile, placement.transform);
    WriteReference(chunkFile, placement.parentReference);
}

void WriteReference(ChunkFile& chunkFile, UINT_PTR reference) {
    // Only the low 32 bits of a key or holder index reach the file.
    const uint32_t low = static_cast<uint32_t>(reference);
    chunkFile.Write(&low, 4);
}

void WriteSlots(ChunkFile& chunkFile, const SlotCell* slots) {
    uint32_t count = 0;
    for (const SlotCell* cell = slots; cell; cell = cell->next)
        ++count;
    chunkFile.Write(&count, 4);
    for (const SlotCell* cell = slots; cell; cell = cell->next)
        WriteReference(chunkFile, KeyOf(cell->material));
}
