#pragma once

#include "painter/core/texture_charts.h"

#include <vector>

// Placing texture charts side by side in a square without overlaps.

// Turns the chart about its corners to the smallest rectangle that holds it, wider than tall, and moves
// it so that this rectangle starts at (0, 0). Turning keeps the chart's shape, size and turn. Returns
// the rectangle's width and height.
ChartPoint OrientChart(TextureChart& chart);

// Places rectangles of the given sizes on shelves, tallest first, each on the lowest shelf with room
// for it, with `padding` free on every side, in a square as small as a search over the shelf width
// finds. positions gets the lower left
// corner of each rectangle (padding excluded); returns the square's side.
double PackRectangles(const std::vector<ChartPoint>& sizes, double padding,
                      std::vector<ChartPoint>& positions);
