#pragma once

#include "painter/core/exchange_scene.h"

#include <cstdint>
#include <vector>

// Texture charts of one mesh: pieces of its surface that are laid flat whole, so that painting across
// an edge inside a piece stays continuous in the texture.
//
// Faces belong to one chart when they are joined by edges (the same two vertex indices, shared by
// exactly these two faces), use the same material, bend against each other by less than
// chartBendDegrees and stay within chartSpreadDegrees of the chart's direction. Charts are grown side by
// side, settled between their neighbours, thinned out (a chart whose neighbours can take all its faces
// goes), given straight borders and merged where two fit together (texture_charts.cpp, Cluster). Each
// chart is projected onto its mean plane; where that would fold a face over or lay two faces on each
// other, the chart is clustered again with a narrower spread, down to single faces, which are always
// laid out whole. A face without area joins the chart of a face it shares a vertex with, projected onto
// that chart's plane; one that touches no chart (or names a vertex the mesh lacks) is a chart of its
// own: a right triangle whose legs are the mesh's median edge. Charts that meet along a border both lay
// out alike (two sides of a box) are then joined there when they lie flat together.

const double chartBendDegrees = 60;
// Projection shrinks a face by the cosine of its angle to the plane: most faces of a chart lie well
// inside the spread (on a sphere the 5th to 95th percentile of texel density stays within 0.8 to 1.15
// of the median), and the few at its rim keep more than a third of their area.
const double chartSpreadDegrees = 65;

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
