#pragma once

#include "painter/core/exchange_scene.h"

#include <vector>

// The painter's unwrap: every face of every mesh gets a cell of its own in one square grid over the
// texture square [0,1]^2, faces of the meshes in file order, row by row from (0, 0). Inside its cell,
// less a gutter on every side, a face keeps the shape it has in 3D (scaled, counter-clockwise); a face
// without a shape (collapsed or with a vertex index outside the mesh) gets a right triangle. No two
// faces share any point of the texture square, so one image can serve every mesh.

struct AtlasCell {
    int mesh; // index in ExchangeScene::meshes
    int face; // index in that mesh's faces
};

struct SceneAtlas {
    int columns = 1;                     // the grid has columns x columns cells
    std::vector<AtlasCell> cells;        // the used cells, in cell order
    std::vector<std::vector<float>> uvw; // per mesh: u, v, w (0) of the corners a, b, c of every face
};

// Share of a cell's side left free on each side of the face, so that texture filtering at a face's
// edge reads only its own cell.
const double atlasGutter = 0.1;

SceneAtlas UnwrapScene(const ExchangeScene& scene);
