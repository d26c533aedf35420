#include "painter/core/texture_charts.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

struct Vector3 {
    double x, y, z;
};

Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 operator+(Vector3 a, Vector3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 operator*(Vector3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vector3 a) {
    return std::sqrt(Dot(a, a));
}

double Cosine(double degrees) {
    return std::cos(degrees * std::numbers::pi / 180);
}

// Below this spread a chart that still folds is laid out face by face.
const double narrowestSpreadDegrees = 1;
// How far past the spread a face of a finished chart may lie from the chart's mean direction.
const double spreadAllowanceDegrees = 10;

class ChartBuilder {
  public:
    ChartBuilder(const ExchangeMesh& mesh, int meshIndex, const std::vector<uint64_t>& faceMaterials)
        : mesh(mesh), meshIndex(meshIndex), materials(faceMaterials) {
        MeasureFaces();
        JoinFaces();
    }

    std::vector<TextureChart> Build() {
        std::vector<int> shaped;
        for (int f = 0; f < FaceCount(); ++f) {
            if (area[f] > 0)
                shaped.push_back(f);
            else
                Emit({f}, ShapelessCorners());
        }
        Lay(shaped, chartSpreadDegrees);
        for (TextureChart& chart : charts)
            MarkOutline(chart);
        return std::move(charts);
    }

  private:
    int FaceCount() const { return static_cast<int>(mesh.faces.size()); }

    Vector3 Vertex(uint32_t index) const {
        const float* p = &mesh.vertices[3 * static_cast<size_t>(index)];
        return {p[0], p[1], p[2]};
    }

    Vector3 Corner(int face, int k) const {
        const ExchangeFace& f = mesh.faces[face];
        return Vertex(k == 0 ? f.a : k == 1 ? f.b : f.c);
    }

    // Unit normal and area of every face; area 0 for a face without a usable shape.
    void MeasureFaces() {
        const uint32_t count = static_cast<uint32_t>(mesh.VertexCount());
        normal.assign(FaceCount(), {0, 0, 0});
        area.assign(FaceCount(), 0);
        std::vector<double> edges;
        for (int f = 0; f < FaceCount(); ++f) {
            const ExchangeFace& face = mesh.faces[f];
            if (face.a >= count || face.b >= count || face.c >= count)
                continue;
            const Vector3 ab = Corner(f, 1) - Corner(f, 0), ac = Corner(f, 2) - Corner(f, 0);
            const Vector3 bc = Corner(f, 2) - Corner(f, 1);
            const Vector3 cross = Cross(ab, ac);
            const double longest = std::max({Length(ab), Length(ac), Length(bc)});
            const double twiceArea = Length(cross);
            // Too flat to lay out: the height is lost in the rounding of the longer sides.
            if (!std::isfinite(twiceArea) || !std::isfinite(longest) ||
                !(twiceArea > longest * longest * 1e-6))
                continue;
            normal[f] = cross * (1 / twiceArea);
            area[f] = twiceArea / 2;
            edges.insert(edges.end(), {Length(ab), Length(ac), Length(bc)});
        }
        medianEdge = 1;
        if (!edges.empty()) {
            std::nth_element(edges.begin(), edges.begin() + edges.size() / 2, edges.end());
            medianEdge = edges[edges.size() / 2];
        }
    }

    // neighbour[3 f + k]: the face across edge k of face f (corner k to corner k + 1), or -1 when the
    // edge is an open border or shared by more than two faces.
    void JoinFaces() {
        struct EdgeUse {
            uint64_t key;
            int slot; // 3 f + k
        };
        std::vector<EdgeUse> uses;
        uses.reserve(3 * mesh.faces.size());
        for (int f = 0; f < FaceCount(); ++f) {
            if (area[f] == 0)
                continue;
            const uint32_t v[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
            for (int k = 0; k < 3; ++k) {
                const uint64_t low = std::min(v[k], v[(k + 1) % 3]), high = std::max(v[k], v[(k + 1) % 3]);
                uses.push_back({low << 32 | high, 3 * f + k});
            }
        }
        std::sort(uses.begin(), uses.end(), [](const EdgeUse& a, const EdgeUse& b) {
            return a.key < b.key || (a.key == b.key && a.slot < b.slot);
        });
        neighbour.assign(3 * mesh.faces.size(), -1);
        for (size_t i = 0; i < uses.size();) {
            size_t end = i;
            while (end < uses.size() && uses[end].key == uses[i].key)
                ++end;
            if (end - i == 2 && uses[i].slot / 3 != uses[i + 1].slot / 3) {
                neighbour[uses[i].slot] = uses[i + 1].slot / 3;
                neighbour[uses[i + 1].slot] = uses[i].slot / 3;
            }
            i = end;
        }
    }

    // Lays out the given faces in charts whose faces stay within spreadDegrees of the chart's mean
    // direction; a chart whose projection folds is laid out again with half the spread.
    void Lay(const std::vector<int>& faces, double spreadDegrees) {
        const int token = ++lastToken;
        owner.resize(mesh.faces.size(), 0);
        for (int f : faces)
            owner[f] = token;
        for (const std::vector<int>& chart : Grow(faces, token, Cosine(spreadDegrees))) {
            std::vector<ChartPoint> corners = Flatten(chart);
            if (chart.size() == 1 || (WithinSpread(chart, spreadDegrees) && LiesFlat(corners)))
                Emit(chart, std::move(corners));
            else if (spreadDegrees / 2 >= narrowestSpreadDegrees)
                Lay(chart, spreadDegrees / 2);
            else
                for (int f : chart)
                    Emit({f}, Flatten({f}));
        }
    }

    std::vector<std::vector<int>> Grow(const std::vector<int>& faces, int token, double spreadCosine) {
        const double bendCosine = Cosine(chartBendDegrees);
        std::vector<std::vector<int>> grown;
        for (int seed : faces) {
            if (owner[seed] != token)
                continue;
            owner[seed] = 0;
            std::vector<int> chart{seed};
            Vector3 sum = normal[seed] * area[seed];
            for (size_t i = 0; i < chart.size(); ++i) {
                const int f = chart[i];
                for (int k = 0; k < 3; ++k) {
                    const int g = neighbour[3 * f + k];
                    if (g < 0 || owner[g] != token || materials[g] != materials[f] ||
                        Dot(normal[f], normal[g]) < bendCosine ||
                        Dot(normal[g], sum) < spreadCosine * Length(sum))
                        continue;
                    owner[g] = 0;
                    chart.push_back(g);
                    sum = sum + normal[g] * area[g];
                }
            }
            grown.push_back(std::move(chart));
        }
        return grown;
    }

    Vector3 MeanNormal(const std::vector<int>& faces) const {
        Vector3 sum{0, 0, 0};
        for (int f : faces)
            sum = sum + normal[f] * area[f];
        return sum * (1 / Length(sum));
    }

    // Growing compares each face with the mean of the faces before it, and that mean moves as the chart
    // grows (round a cylinder, for instance); the finished chart is held to the spread, with a little
    // room, against its own mean.
    bool WithinSpread(const std::vector<int>& faces, double spreadDegrees) const {
        const Vector3 n = MeanNormal(faces);
        const double least = Cosine(spreadDegrees + spreadAllowanceDegrees);
        return std::all_of(faces.begin(), faces.end(), [&](int f) { return Dot(normal[f], n) >= least; });
    }

    // The corners of the faces projected onto the plane through the chart's area-weighted mean normal,
    // seen from the side that normal points to.
    std::vector<ChartPoint> Flatten(const std::vector<int>& faces) const {
        const Vector3 n = MeanNormal(faces);
        const Vector3 axis = std::fabs(n.x) < 0.6 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 t1 = Cross(axis, n) * (1 / Length(Cross(axis, n)));
        const Vector3 t2 = Cross(n, t1);
        const Vector3 origin = Corner(faces[0], 0);
        std::vector<ChartPoint> corners;
        corners.reserve(3 * faces.size());
        for (int f : faces)
            for (int k = 0; k < 3; ++k) {
                const Vector3 d = Corner(f, k) - origin;
                corners.push_back({Dot(d, t1), Dot(d, t2)});
            }
        return corners;
    }

    std::vector<ChartPoint> ShapelessCorners() const { return {{0, 0}, {medianEdge, 0}, {0, medianEdge}}; }

    void Emit(std::vector<int> faces, std::vector<ChartPoint> corners) {
        TextureChart chart;
        chart.mesh = meshIndex;
        chart.material = materials[faces[0]];
        chart.faces = std::move(faces);
        chart.corners = std::move(corners);
        chartOf.resize(mesh.faces.size(), -1);
        for (int f : chart.faces)
            chartOf[f] = static_cast<int>(charts.size());
        charts.push_back(std::move(chart));
    }

    void MarkOutline(TextureChart& chart) const {
        chart.outline.resize(chart.faces.size());
        for (size_t i = 0; i < chart.faces.size(); ++i) {
            const int f = chart.faces[i];
            unsigned char bits = 0;
            for (int k = 0; k < 3; ++k) {
                const int g = neighbour.empty() ? -1 : neighbour[3 * f + k];
                if (g < 0 || chartOf[g] != chartOf[f])
                    bits |= 1 << k;
            }
            chart.outline[i] = bits;
        }
    }

    static bool LiesFlat(const std::vector<ChartPoint>& corners);

    const ExchangeMesh& mesh;
    const int meshIndex;
    const std::vector<uint64_t>& materials;
    std::vector<Vector3> normal;
    std::vector<double> area;
    std::vector<int> neighbour;
    std::vector<int> owner; // the token of the layout pass a face waits for; 0 once taken
    std::vector<int> chartOf;
    int lastToken = 0;
    double medianEdge = 1;
    std::vector<TextureChart> charts;
};

// True when every face keeps its turn (counter-clockwise) and no two faces overlap. Faces are sorted
// into a grid of cells by their bounds, and only faces that meet in a cell are compared.
bool ChartBuilder::LiesFlat(const std::vector<ChartPoint>& corners) {
    const size_t faces = corners.size() / 3;
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const ChartPoint& p : corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    for (size_t f = 0; f < faces; ++f)
        if (!(SignedArea2(corners[3 * f], corners[3 * f + 1], corners[3 * f + 2]) > extent * extent * 1e-12))
            return false;
    // Square cells, about one face to a cell.
    const double cellSide = std::sqrt((maxX - minX) * (maxY - minY) / faces) + extent * 1e-9;
    const int columns = std::clamp(static_cast<int>((maxX - minX) / cellSide) + 1, 1, 1024);
    const int rows = std::clamp(static_cast<int>((maxY - minY) / cellSide) + 1, 1, 1024);
    const double cellX = (maxX - minX) / columns + 1e-300, cellY = (maxY - minY) / rows + 1e-300;
    std::vector<std::vector<int>> grid(static_cast<size_t>(columns) * rows);
    auto cell = [](double value, double start, double size, int cells) {
        return std::clamp(static_cast<int>((value - start) / size), 0, cells - 1);
    };
    for (size_t f = 0; f < faces; ++f) {
        const ChartPoint* t = &corners[3 * f];
        const int x0 = cell(std::min({t[0].x, t[1].x, t[2].x}), minX, cellX, columns);
        const int x1 = cell(std::max({t[0].x, t[1].x, t[2].x}), minX, cellX, columns);
        const int y0 = cell(std::min({t[0].y, t[1].y, t[2].y}), minY, cellY, rows);
        const int y1 = cell(std::max({t[0].y, t[1].y, t[2].y}), minY, cellY, rows);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                grid[static_cast<size_t>(y) * columns + x].push_back(static_cast<int>(f));
    }
    for (const std::vector<int>& members : grid)
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
                if (TrianglesOverlap(&corners[3 * members[i]], &corners[3 * members[j]]))
                    return false;
    return true;
}

} // namespace

double SignedArea2(const ChartPoint& a, const ChartPoint& b, const ChartPoint& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool TrianglesOverlap(const ChartPoint* a, const ChartPoint* b) {
    for (const ChartPoint* t : {a, b})
        for (int k = 0; k < 3; ++k) {
            // Measured from the edge's first corner, the corners of an edge both share lie exactly on it.
            const ChartPoint o = t[k];
            const double nx = t[(k + 1) % 3].y - o.y, ny = o.x - t[(k + 1) % 3].x;
            auto along = [&](const ChartPoint& p) { return (p.x - o.x) * nx + (p.y - o.y) * ny; };
            double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (int i = 0; i < 3; ++i) {
                minA = std::min(minA, along(a[i])), maxA = std::max(maxA, along(a[i]));
                minB = std::min(minB, along(b[i])), maxB = std::max(maxB, along(b[i]));
            }
            if (maxA <= minB || maxB <= minA)
                return false;
        }
    return true;
}

std::vector<TextureChart> BuildMeshCharts(const ExchangeMesh& mesh, int meshIndex,
                                          const std::vector<uint64_t>& faceMaterials) {
    return ChartBuilder(mesh, meshIndex, faceMaterials).Build();
}
