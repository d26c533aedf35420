// The geometry chunk CHUNK_MESH with its holder: the render mesh of a geometry node, its vertices, faces
// and texture corners.
#pragma once

#include "exchange/chunk_file.h"
#include "export/parent_choice.h"
#include "record/utility_record.h"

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

// Texture coordinates (u, v, 0) of a point seen from the centre of a sphere: u from the longitude
// (measured from +y towards +x), v from the latitude. A non-finite component is read as 0.0.
Point3 SphericalUV(const Point3& point);
