#include "painter/core/user_layout.h"

#include <algorithm>
#include <cmath>

namespace {

// Twice the texture area below which a face that has a surface counts as collapsed in the texture: a
// millionth of a texel of a 4096-texel texture.
const double smallestArea2 = 1e-13;
// How far a corner may lie outside the unit square and still count as on its edge.
const double edgeAllowance = 1e-6;
// Triangles are shrunk towards their centres by this share before the overlap test, so that corners
// that two faces share up to rounding do not count as an overlap.
const double overlapAllowance = 1e-5;
const int largestGrid = 2048;

struct Box {
    double x0, y0, x1, y1;
};

Box BoundsOf(const ChartPoint* t) {
    return {std::min({t[0].x, t[1].x, t[2].x}), std::min({t[0].y, t[1].y, t[2].y}),
            std::max({t[0].x, t[1].x, t[2].x}), std::max({t[0].y, t[1].y, t[2].y})};
}

// The triangle drawn a little towards its centre.
void Shrunk(const ChartPoint* t, ChartPoint* out) {
    const ChartPoint centre{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3};
    for (int k = 0; k < 3; ++k)
        out[k] = {t[k].x + (centre.x - t[k].x) * overlapAllowance,
                  t[k].y + (centre.y - t[k].y) * overlapAllowance};
}

} // namespace

double SurfaceArea(const ExchangeMesh& mesh, int face) {
    const ExchangeFace& f = mesh.faces[static_cast<size_t>(face)];
    const uint32_t vertices = static_cast<uint32_t>(mesh.VertexCount());
    if (f.a >= vertices || f.b >= vertices || f.c >= vertices)
        return 0;
    const float* a = &mesh.vertices[3 * static_cast<size_t>(f.a)];
    const float* b = &mesh.vertices[3 * static_cast<size_t>(f.b)];
    const float* c = &mesh.vertices[3 * static_cast<size_t>(f.c)];
    const double e[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double g[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
    return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
}

bool ShiftIntoUnitSquare(const ExchangeMesh& mesh, const std::vector<int>& faces,
                         std::vector<ChartPoint>& corners) {
    if (mesh.uvw.size() != 9 * mesh.faces.size())
        return false;
    corners.resize(3 * faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
        const float* uvw = &mesh.uvw[9 * static_cast<size_t>(faces[i])];
        ChartPoint* t = &corners[3 * i];
        for (int k = 0; k < 3; ++k)
            t[k] = {uvw[3 * k], uvw[3 * k + 1]};
        const Box box = BoundsOf(t);
        const double du = std::floor(box.x0 + edgeAllowance), dv = std::floor(box.y0 + edgeAllowance);
        if (box.x1 - du > 1 + edgeAllowance || box.y1 - dv > 1 + edgeAllowance)
            return false;
        for (int k = 0; k < 3; ++k)
            t[k] = {t[k].x - du, t[k].y - dv};
        if (std::fabs(SignedArea2(t[0], t[1], t[2])) <= smallestArea2 && SurfaceArea(mesh, faces[i]) > 0)
            return false;
    }
    return true;
}

bool AnyOverlap(const std::vector<ChartPoint>& corners) {
    const size_t faces = corners.size() / 3;
    if (faces < 2)
        return false;
    // About one face to a cell of the unit square; the cells' faces listed in one array, cell by cell.
    const int grid = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(faces))), 1, largestGrid);
    auto cell = [grid](double value) { return std::clamp(static_cast<int>(value * grid), 0, grid - 1); };
    std::vector<size_t> start(static_cast<size_t>(grid) * grid + 1, 0);
    auto eachCell = [&](size_t f, auto&& visit) {
        const Box box = BoundsOf(&corners[3 * f]);
        for (int y = cell(box.y0); y <= cell(box.y1); ++y)
            for (int x = cell(box.x0); x <= cell(box.x1); ++x)
                visit(static_cast<size_t>(y) * grid + x);
    };
    for (size_t f = 0; f < faces; ++f)
        eachCell(f, [&](size_t c) { ++start[c + 1]; });
    for (size_t c = 1; c < start.size(); ++c)
        start[c] += start[c - 1];
    std::vector<size_t> fill(start.begin(), start.end() - 1);
    std::vector<int> members(start.back());
    for (size_t f = 0; f < faces; ++f)
        eachCell(f, [&](size_t c) { members[fill[c]++] = static_cast<int>(f); });
    ChartPoint a[3], b[3];
    for (size_t c = 0; c + 1 < start.size(); ++c)
        for (size_t i = start[c]; i < start[c + 1]; ++i) {
            Shrunk(&corners[3 * static_cast<size_t>(members[i])], a);
            for (size_t j = i + 1; j < start[c + 1]; ++j) {
                Shrunk(&corners[3 * static_cast<size_t>(members[j])], b);
                if (TrianglesOverlap(a, b))
                    return true;
            }
        }
    return false;
}
