#pragma once

#include "painter/core/exchange_scene.h"
#include "painter/core/texture_charts.h"

#include <vector>

// Whether the texture coordinates that an exchange file carries for a mesh are a layout the painter can
// paint into as it is: every face that has an area on the surface has one in the texture and lies inside
// the unit square after a whole-number shift of its own (the texture repeats, so a shifted face shows
// the same texels), and no two faces that share a texture cover the same texels.

// The corners of the given faces of the mesh shifted into the unit square, three per face, in the order
// of `faces`. Returns false when a face has no texture area while it has one on the surface, or spans
// more than the unit square in u or v.
bool ShiftIntoUnitSquare(const ExchangeMesh& mesh, const std::vector<int>& faces,
                         std::vector<ChartPoint>& corners);

// True when two of the triangles (three corners each) share an area; triangles without an area share
// none. Corners within about a millionth of the unit square of each other count as the same point.
bool AnyOverlap(const std::vector<ChartPoint>& corners);

// The area of a face on the surface (0 for a face naming a vertex that the mesh lacks).
double SurfaceArea(const ExchangeMesh& mesh, int face);
