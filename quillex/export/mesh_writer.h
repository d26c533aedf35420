// Node chunks of the object list, the geometry chunk CHUNK_MESH with its holder, and the conventions
// that every node chunk shares: node keys, parent references through the holder map, transforms
// relative to the parent.
#pragma once

#include "exchange/chunk_file.h"
#include "utility/utility_record.h"

// The view handed to the host when asking for a render mesh: identity world-to-view, a 640 x 480
// screen, default projection, never aborting.
class NullView : public View {
  public:
    NullView() {
        screenW = 640.0f;
        screenH = 480.0f;
    }
    Point2 ViewToScreen(Point3 p) override { return Point2(p.x, p.y); }
    BOOL CheckForRenderAbort() override { return FALSE; }
};

// One node chunk per object-list entry, in list order. wholeScene is 1 for "Export Scene": only then
// do geometry chunks keep their parents.
void WriteObjects(UtilityRecord& record, ChunkFile& chunkFile, int wholeScene);

// The holder CHUNK_NULL (when other nodes instance this one) and the CHUNK_MESH of one geometry node
// with the material slots of its entry.
void WriteMeshNode(UtilityRecord& record, INode* node, const SlotCell* slots, ChunkFile& chunkFile,
                   int wholeScene);

// The node's holder index, given the next one when it has none yet.
INT_PTR HolderIndex(UtilityRecord& record, INode* node);
// How a chunk names the node: 0 for none, the holder index of a master already written, otherwise the
// node key. Chunks store the low 32 bits.
UINT_PTR NodeReference(UtilityRecord& record, INode* node);
// True when an instance-list entry has this node as its master.
bool IsInstanceMaster(UtilityRecord& record, INode* node);
// Texture coordinates (u, v, 0) of a point seen from the centre of a sphere: u from the longitude
// (measured from +y towards +x), v from the latitude.
Point3 SphericalUV(const Point3& point);

// Shared by every node chunk.

// The node key of a host node or material: its address.
inline UINT_PTR KeyOf(const void* object) {
    return reinterpret_cast<UINT_PTR>(object);
}

// Transform and parent reference of a node chunk: the object transform after world-space modifiers,
// relative to the parent's when the parent is kept (keepParent set, parent not the scene root).
struct NodePlacement {
    Matrix3 transform;
    UINT_PTR parentReference;
};
NodePlacement PlaceNode(UtilityRecord& record, INode* node, int keepParent);
// 48 bytes: the four rows (x, y, z axes, translation) of three floats each.
void WriteTransform(ChunkFile& chunkFile, const Matrix3& transform);
void WritePlacement(ChunkFile& chunkFile, const NodePlacement& placement);
// The low 32 bits of a reference or key.
void WriteReference(ChunkFile& chunkFile, UINT_PTR reference);
// Slot count, then per slot the low 32 bits of its material's identity (0 for an empty slot).
void WriteSlots(ChunkFile& chunkFile, const SlotCell* slots);
