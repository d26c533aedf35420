// Triangle meshes as the readers collect them before they become host objects.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "max.h"

namespace hostscene {

struct MeshFace {
    std::array<DWORD, 3> v{};
    USHORT matId = 0;
    DWORD edges = EDGE_ALL;
    bool hidden = false;
};

// Vertices and faces, and map channel 1 when mapFaces is not empty (then one map face per face).
// Every index is within its vertex array: the readers check them.
struct MeshData {
    std::vector<Point3> verts;
    std::vector<MeshFace> faces;
    std::vector<Point3> mapVerts;
    std::vector<std::array<DWORD, 3>> mapFaces;
};

// A new editable mesh object holding data.
TriObject* BuildTriObject(const MeshData& data);

// An OBJ file's geometry as one mesh: every group and object of the file, polygons split into
// triangles, material IDs from the order of the file's materials, channel 1 from its texture
// coordinates. Fails with the file's own message or the place of a bad index.
MeshData ReadObjMesh(const std::string& path);

} // namespace hostscene
