#include "painter/core/chart_packing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double Cross(const ChartPoint& o, const ChartPoint& a, const ChartPoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// The convex hull of the points, counter-clockwise (monotone chain).
std::vector<ChartPoint> ConvexHull(std::vector<ChartPoint> points) {
    std::sort(points.begin(), points.end(), [](const ChartPoint& a, const ChartPoint& b) {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    });
    if (points.size() < 3)
        return points;
    std::vector<ChartPoint> hull(2 * points.size());
    size_t k = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], points[i]) <= 0)
            --k;
        hull[k++] = points[i];
    }
    for (size_t i = points.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], points[i - 1]) <= 0)
            --k;
        hull[k++] = points[i - 1];
    }
    hull.resize(k - 1);
    return hull;
}

struct Bounds {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    void Add(const ChartPoint& p) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    double Area() const { return (maxX - minX) * (maxY - minY); }
};

ChartPoint Turned(const ChartPoint& p, double c, double s) {
    return {c * p.x - s * p.y, s * p.x + c * p.y};
}

// Shelf layout of the rectangles in the given order (tallest first) at a shelf width: each goes on the
// lowest shelf with room left for it, else on a new shelf above. Returns the height it takes.
double Shelve(const std::vector<ChartPoint>& sizes, const std::vector<size_t>& order, double padding,
              double width, std::vector<ChartPoint>& positions) {
    struct Shelf {
        double y, height, used;
    };
    std::vector<Shelf> shelves;
    double top = 0;
    for (size_t i : order) {
        const double w = sizes[i].x + 2 * padding, h = sizes[i].y + 2 * padding;
        auto shelf = std::find_if(shelves.begin(), shelves.end(),
                                  [&](const Shelf& s) { return s.used == 0 || s.used + w <= width; });
        if (shelf == shelves.end()) {
            shelves.push_back({top, h, 0});
            top += h;
            shelf = shelves.end() - 1;
        }
        positions[i] = {shelf->used + padding, shelf->y + padding};
        shelf->used += w;
    }
    return top;
}

} // namespace

ChartPoint OrientChart(TextureChart& chart) {
    const std::vector<ChartPoint> hull = ConvexHull(chart.corners);
    double bestArea = INFINITY, bestC = 1, bestS = 0;
    for (size_t i = 0; i < hull.size(); ++i) {
        const ChartPoint& a = hull[i];
        const ChartPoint& b = hull[(i + 1) % hull.size()];
        // Not std::hypot: the two builds' libraries round it differently, and both must turn alike.
        const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        if (!(length > 0))
            continue;
        // Turn this hull edge onto the x axis.
        const double c = (b.x - a.x) / length, s = -(b.y - a.y) / length;
        Bounds bounds;
        for (const ChartPoint& p : hull)
            bounds.Add(Turned(p, c, s));
        if (bounds.Area() < bestArea)
            bestArea = bounds.Area(), bestC = c, bestS = s;
    }
    Bounds bounds;
    for (ChartPoint& p : chart.corners) {
        p = Turned(p, bestC, bestS);
        bounds.Add(p);
    }
    const bool upright = bounds.maxY - bounds.minY > bounds.maxX - bounds.minX;
    Bounds placed;
    for (ChartPoint& p : chart.corners) {
        p = {p.x - bounds.minX, p.y - bounds.minY};
        if (upright) // a quarter turn counter-clockwise, back into x >= 0
            p = {bounds.maxY - bounds.minY - p.y, p.x};
        placed.Add(p);
    }
    return {placed.maxX, placed.maxY};
}

double PackRectangles(const std::vector<ChartPoint>& sizes, double padding,
                      std::vector<ChartPoint>& positions) {
    positions.assign(sizes.size(), {0, 0});
    if (sizes.empty())
        return 0;
    std::vector<size_t> order(sizes.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return sizes[a].y > sizes[b].y; });
    double widest = 0, area = 0;
    for (const ChartPoint& size : sizes) {
        widest = std::max(widest, size.x + 2 * padding);
        area += (size.x + 2 * padding) * (size.y + 2 * padding);
    }
    // The smallest shelf width whose layout is no taller than wide: the height only falls as the width
    // grows, so a bisection finds it.
    double low = std::max(widest, std::sqrt(area)), high = low;
    while (Shelve(sizes, order, padding, high, positions) > high)
        high *= 1.25;
    for (int step = 0; step < 30 && high - low > high * 1e-4; ++step) {
        const double middle = (low + high) / 2;
        if (Shelve(sizes, order, padding, middle, positions) > middle)
            low = middle;
        else
            high = middle;
    }
    Shelve(sizes, order, padding, high, positions);
    return high;
}
