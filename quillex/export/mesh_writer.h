// The geometry chunk CHUNK_MESH with its holder: the render mesh of a geometry node, its vertices, faces
// and texture corners.
#pragma once

#include "exchange/chunk_file.h"
#include "export/parent_choice.h"
#include "record/utility_record.h"

#include <cstddef>
#include <cstdint>
#include <memory>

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

// The holder CHUNK_NULL (when other nodes instance this one) and the CHUNK_MESH of one geometry node
// with the material slots of its entry; the chunk keeps the node's parent or not as the choice says.
// Returns 0 when the host could not make the node's mesh for want of memory (the chunk then holds no
// mesh, and the file must not be used), else 1.
int WriteMeshNode(UtilityRecord& record, INode* node, const SlotCell* slots, ChunkFile& chunkFile,
                  ParentChoice parents);

// Room for records on their way to the file, kept from mesh to mesh of one export. It grows to what the
// largest mesh needs, at most 128 KiB: its pages are few to bring in (each first touch of a page costs)
// and it stays in the cache between being filled and being copied on. Its words are not cleared: every
// record is filled in before it is written.
class RecordBatch {
  public:
    // Room for `count` words; null when it cannot be allocated.
    uint32_t* Words(size_t count);

  private:
    std::unique_ptr<uint32_t[]> words;
    size_t size = 0;
};

// The same with a batch that the caller keeps from mesh to mesh.
int WriteMeshNode(UtilityRecord& record, INode* node, const SlotCell* slots, ChunkFile& chunkFile,
                  ParentChoice parents, RecordBatch& batch);

// Texture coordinates (u, v, 0) of a point seen from the centre of a sphere: u from the longitude
// (measured from +y towards +x), v from the latitude.
Point3 SphericalUV(const Point3& point);
