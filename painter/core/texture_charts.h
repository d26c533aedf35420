#pragma once

#include "painter/core/exchange_scene.h"

#include <cstdint>
#include <vector>

// Texture charts of one mesh: pieces of its surface that are laid flat whole, so that painting across
// an edge inside a piece stays continuous in the texture.
//
// Faces belong to one chart when they are joined by an edge (the same two vertex indices, shared by
// exactly these two faces), use the same material, bend against each other by less than
// chartBendDegrees and stay within chartSpreadDegrees of the chart's mean direction. Each chart is
// projected onto its mean plane; where that would fold a face over or lay two faces on each other, the
// chart is grown again with a narrower spread, down to single faces, which are always laid out whole.
// A face without a shape (collapsed, or naming a vertex the mesh lacks) is a chart of its own: a right
// triangle whose legs are the mesh's median edge.

const double chartBendDegrees = 60;
// Projection shrinks a face by the cosine of its angle to the plane: at 40 degrees a face keeps more
// than three quarters of its area, so texel density stays even across a chart.
const double chartSpreadDegrees = 40;

struct ChartPoint {
    double x, y;
};

struct TextureChart {
    int mesh = 0;                    // index in ExchangeScene::meshes
    uint64_t material = 0;           // key of its faces' material, 0 for none
    std::vector<int> faces;          // indices in the mesh's faces
    std::vector<ChartPoint> corners; // per face its corners a, b, c, in the mesh's units, counter-clockwise
    // Per face, bit k set when its edge from corner k to corner k + 1 borders the chart.
    std::vector<unsigned char> outline;
};

// faceMaterials holds the material key of every face of the mesh (0 for none).
std::vector<TextureChart> BuildMeshCharts(const ExchangeMesh& mesh, int meshIndex,
                                          const std::vector<uint64_t>& faceMaterials);

// Twice the signed area of a triangle; positive when its corners run counter-clockwise.
double SignedArea2(const ChartPoint& a, const ChartPoint& b, const ChartPoint& c);

// True when two triangles share an area, not only points of their edges.
bool TrianglesOverlap(const ChartPoint* a, const ChartPoint* b);
