// How the painter cuts a mesh into texture charts, checked on meshes whose right answer is known: a
// flat grid is one chart, a box's sides unfold into two pieces, a finely divided sphere a handful of charts,
// and faces without area (a collapsed corner, a zero-length edge) ride along in a neighbour's chart instead
// of getting charts of their own. Every face is in exactly one chart and no chart folds over itself.

#include "painter/core/texture_charts.h"

#include "sphere_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A grid of n x n unit squares in the plane z = 0, two faces each.
ExchangeMesh Grid(int n) {
    ExchangeMesh mesh;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            mesh.vertices.insert(mesh.vertices.end(), {float(x), float(y), 0});
    for (uint32_t y = 0; y < uint32_t(n); ++y)
        for (uint32_t x = 0; x < uint32_t(n); ++x) {
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            mesh.faces.push_back({a, b, d, 0});
            mesh.faces.push_back({a, d, c, 0});
        }
    return mesh;
}

// A unit cube, two faces a side, eight shared corners.
ExchangeMesh Box() {
    ExchangeMesh mesh;
    for (int i = 0; i < 8; ++i)
        mesh.vertices.insert(mesh.vertices.end(), {float(i & 1), float(i >> 1 & 1), float(i >> 2 & 1)});
    const uint32_t sides[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (const auto& s : sides) {
        mesh.faces.push_back({s[0], s[1], s[2], 0});
        mesh.faces.push_back({s[0], s[2], s[3], 0});
    }
    return mesh;
}

std::vector<TextureChart> Charts(const ExchangeMesh& mesh) {
    return BuildMeshCharts(mesh, 0, std::vector<uint64_t>(mesh.faces.size(), 0));
}

// Every face in exactly one chart, with three corners; no face of a chart turned over, and no two faces
// of a chart covering the same area. Returns the chart of every face.
std::vector<int> CheckCharts(const ExchangeMesh& mesh, const std::vector<TextureChart>& charts) {
    std::vector<int> chartOf(mesh.faces.size(), -1);
    for (size_t c = 0; c < charts.size(); ++c) {
        const TextureChart& chart = charts[c];
        EXPECT_EQ(chart.corners.size(), 3 * chart.faces.size());
        for (size_t i = 0; i < chart.faces.size(); ++i) {
            EXPECT_EQ(chartOf[chart.faces[i]], -1) << "face " << chart.faces[i] << " is in two charts";
            chartOf[chart.faces[i]] = static_cast<int>(c);
            const ChartPoint* t = &chart.corners[3 * i];
            EXPECT_GE(SignedArea2(t[0], t[1], t[2]), 0) << "face " << chart.faces[i] << " is turned over";
        }
        if (chart.faces.size() > 400)
            continue; // the large charts of the sphere: the overlap tests of test_texture_charts.cpp
        for (size_t i = 0; i < chart.faces.size(); ++i)
            for (size_t j = i + 1; j < chart.faces.size(); ++j)
                EXPECT_FALSE(TrianglesOverlap(&chart.corners[3 * i], &chart.corners[3 * j]))
                    << "faces " << chart.faces[i] << " and " << chart.faces[j] << " overlap";
    }
    for (size_t f = 0; f < mesh.faces.size(); ++f)
        EXPECT_GE(chartOf[f], 0) << "face " << f << " is in no chart";
    return chartOf;
}

TEST(ChartSegmentation, KnownShapesComeBackInFewPieces) {
    struct Case {
        const char* name;
        ExchangeMesh mesh;
        size_t fewest, most;
    };
    // The box: its sides unfold along their common edges (they cannot all lie flat in one piece without
    // overlapping, but two pieces do). The sphere: no more than the 7 charts xatlas makes of it with its
    // default options.
    const Case cases[] = {
        {"grid", Grid(8), 1, 1}, {"box", Box(), 1, 2}, {"sphere", SphereMesh(64, 50), 4, 7}};
    for (const Case& c : cases) {
        const std::vector<TextureChart> charts = Charts(c.mesh);
        CheckCharts(c.mesh, charts);
        EXPECT_GE(charts.size(), c.fewest) << c.name;
        EXPECT_LE(charts.size(), c.most) << c.name;
    }
}

TEST(ChartSegmentation, FacesWithoutAreaJoinANeighboursChart) {
    ExchangeMesh mesh = Grid(4);
    const size_t grid = mesh.faces.size();
    // A collapsed face on two corners of the grid, a face along the grid's edge y = 0 through a vertex of
    // its own at the same place as a grid corner (a zero-length edge), and a face that only touches the
    // second one.
    mesh.faces.push_back({6, 6, 7, 0});
    const uint32_t twin = static_cast<uint32_t>(mesh.VertexCount());
    mesh.vertices.insert(mesh.vertices.end(), {1, 0, 0});
    mesh.faces.push_back({0, 1, twin, 0});
    mesh.vertices.insert(mesh.vertices.end(), {1, 0, 0});
    mesh.faces.push_back({twin, twin + 1, twin + 1, 0});
    const std::vector<TextureChart> charts = Charts(mesh);
    const std::vector<int> chartOf = CheckCharts(mesh, charts);
    EXPECT_EQ(charts.size(), 1u) << "the grid and the faces without area are one chart";
    for (size_t f = grid; f < mesh.faces.size(); ++f)
        EXPECT_EQ(chartOf[f], chartOf[0]) << "face " << f;
    // Where a face without area shares a vertex with the grid, it takes the place the grid gives it.
    const TextureChart& chart = charts[0];
    auto cornerOf = [&](int face, int k) { // the chart's point for corner k of a face
        for (size_t i = 0; i < chart.faces.size(); ++i)
            if (chart.faces[i] == face)
                return chart.corners[3 * i + k];
        return ChartPoint{NAN, NAN};
    };
    // Vertex 6 is corner c of the grid's first face (0, 1, 6) and corner a of the collapsed face; vertex 1
    // corner b of both the first face and the face with the zero-length edge.
    const int collapsed = static_cast<int>(grid), zeroLength = collapsed + 1;
    for (const auto& [face, k, gridK] : {std::tuple{collapsed, 0, 2}, std::tuple{zeroLength, 1, 1}}) {
        EXPECT_EQ(cornerOf(face, k).x, cornerOf(0, gridK).x) << "face " << face;
        EXPECT_EQ(cornerOf(face, k).y, cornerOf(0, gridK).y) << "face " << face;
    }
}

TEST(ChartSegmentation, AFaceNamingAMissingVertexIsAChartOfItsOwn) {
    ExchangeMesh mesh = Grid(2);
    mesh.faces.push_back({0, 1, 1000, 0});
    const std::vector<TextureChart> charts = Charts(mesh);
    const std::vector<int> chartOf = CheckCharts(mesh, charts);
    EXPECT_EQ(charts.size(), 2u);
    EXPECT_NE(chartOf.back(), chartOf[0]);
    EXPECT_GT(SignedArea2(charts[chartOf.back()].corners[0], charts[chartOf.back()].corners[1],
                          charts[chartOf.back()].corners[2]),
              0)
        << "laid out whole, so that it still gets texels";
}

} // namespace
