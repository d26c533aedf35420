#include "painter/core/texture_charts.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <queue>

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

// The cosine by its series, from additions and multiplications alone, so that both builds get the same
// bits (their libraries' cos may differ in the last place, and a threshold a bit off flips decisions).
// Exact to the last place or so for the angles used here, which are at most a right angle.
double Cosine(double degrees) {
    const double x = degrees * (std::numbers::pi / 180), x2 = x * x;
    double term = 1, sum = 1;
    for (int n = 2; n <= 30; n += 2) {
        term = -term * x2 / (n * (n - 1));
        sum += term;
    }
    return sum;
}

// Below this spread a chart that still folds is laid out face by face.
const double narrowestSpreadDegrees = 1;
// A chart that folds is laid out again with its spread narrowed by this factor.
const double narrowing = 0.75;
// How far past the spread a face of a finished chart may lie from the chart's mean direction.
const double spreadAllowanceDegrees = 5;
// Rounds of moving each chart's seed to its middle and growing all charts again (see Cluster).
const int clusterRounds = 4;
// Passes over the faces that straighten the borders between charts (see SmoothBorders).
const int smoothingRounds = 3;
// Rounds of trying to do without charts (see RemoveCharts), while a round still removes one.
const int removalRounds = 4;

struct Frame {
    Vector3 origin, t1, t2; // a chart's plane: corners are (d . t1, d . t2) for d = corner - origin
};

// A face waiting to join a chart while charts grow side by side: the cheapest first, ties by face and
// chart so that the order is the same everywhere.
struct Candidate {
    double cost;
    int face, chart;
    bool operator>(const Candidate& o) const {
        return cost > o.cost || (cost == o.cost && (face > o.face || (face == o.face && chart > o.chart)));
    }
};

// Where two charts meet (a < b): the length of their common edges.
struct Border {
    int a, b;
    double length;
};

// The borders between pairs of charts, summed from their common edges, the longest first (pairs of one
// length in the order of their charts).
std::vector<Border> LongestBordersFirst(std::vector<Border> edges) {
    std::sort(edges.begin(), edges.end(),
              [](const Border& x, const Border& y) { return x.a < y.a || (x.a == y.a && x.b < y.b); });
    std::vector<Border> pairs;
    for (const Border& edge : edges)
        if (!pairs.empty() && pairs.back().a == edge.a && pairs.back().b == edge.b)
            pairs.back().length += edge.length;
        else
            pairs.push_back(edge);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Border& x, const Border& y) { return x.length > y.length; });
    return pairs;
}

class ChartBuilder {
  public:
    ChartBuilder(const ExchangeMesh& mesh, int meshIndex, const std::vector<uint64_t>& faceMaterials)
        : mesh(mesh), meshIndex(meshIndex), materials(faceMaterials) {
        MeasureFaces();
        JoinFaces();
    }

    std::vector<TextureChart> Build() {
        std::vector<int> shaped;
        for (int f = 0; f < FaceCount(); ++f)
            if (area[f] > 0)
                shaped.push_back(f);
        chartOf.assign(mesh.faces.size(), -1);
        Lay(shaped, chartSpreadDegrees);
        JoinShapeless();
        HingeCharts();
        for (int f = 0; f < FaceCount(); ++f)
            if (chartOf[f] < 0)
                Emit({f}, ShapelessCorners(), {});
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

    double EdgeLength(int face, int k) const { return Length(Corner(face, (k + 1) % 3) - Corner(face, k)); }

    bool Valid(int face) const {
        const uint32_t count = static_cast<uint32_t>(mesh.VertexCount());
        const ExchangeFace& f = mesh.faces[face];
        return f.a < count && f.b < count && f.c < count;
    }

    // Unit normal and area of every face; area 0 for a face without a usable shape.
    void MeasureFaces() {
        normal.assign(FaceCount(), {0, 0, 0});
        area.assign(FaceCount(), 0);
        std::vector<double> edges;
        for (int f = 0; f < FaceCount(); ++f) {
            if (!Valid(f))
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
        for (const std::vector<int>& chart : Cluster(faces, spreadDegrees)) {
            Frame frame = PlaneOf(chart);
            std::vector<ChartPoint> corners = Flatten(chart, frame);
            if (chart.size() == 1 || (WithinSpread(chart, spreadDegrees) && LiesFlat(corners)))
                Emit(chart, std::move(corners), frame);
            else if (spreadDegrees * narrowing >= narrowestSpreadDegrees)
                Lay(chart, spreadDegrees * narrowing);
            else
                for (int f : chart) {
                    frame = PlaneOf({f});
                    Emit({f}, Flatten({f}, frame), frame);
                }
        }
    }

    // Whether face g may join a chart whose face f it borders, with the chart's direction `towards`.
    bool MayJoin(int f, int g, const Vector3& towards, double spreadCosine) const {
        return materials[g] == materials[f] && Dot(normal[f], normal[g]) >= bendCosine &&
               Dot(normal[g], towards) >= spreadCosine;
    }

    // Splits the faces into charts of faces joined by edges, each within the spread of its direction.
    // Charts are first grown one after another from the first face not yet taken; then, a few rounds
    // over, every chart restarts from its face closest to its mean direction and all grow side by side,
    // the face that deviates least from its chart's direction first. That evens the charts out, as
    // points settle between their neighbours, and frees room that the first pass cut into slivers.
    // Then the smallest charts are taken out one at a time, kept out when the others grow over all their
    // faces; and neighbouring charts that fit the spread together are merged.
    std::vector<std::vector<int>> Cluster(const std::vector<int>& faces, double spreadDegrees) {
        Clustering pass{faces, {}, {}, ++lastToken, Cosine(spreadDegrees)};
        member.resize(mesh.faces.size(), 0);
        label.resize(mesh.faces.size(), -1);
        for (int f : faces)
            member[f] = pass.token, label[f] = -1;
        SeedRemaining(pass);
        for (int round = 0; round < clusterRounds; ++round) {
            Recenter(pass);
            Regrow(pass);
            SeedRemaining(pass);
        }
        for (int round = 0; round < removalRounds && RemoveCharts(pass); ++round) {
        }
        SmoothBorders(pass);
        std::vector<std::vector<int>> charts(pass.seeds.size());
        for (int f : faces)
            charts[label[f]].push_back(f);
        return Merge(std::move(charts), pass.token, pass.spreadCosine);
    }

    struct Clustering {
        const std::vector<int>& faces;
        std::vector<int> seeds;          // per chart
        std::vector<Vector3> directions; // per chart, unit length
        int token;
        double spreadCosine;
    };

    // Every face not in a chart starts one, grown alone.
    void SeedRemaining(Clustering& pass) {
        for (int f : pass.faces)
            if (label[f] < 0) {
                pass.seeds.push_back(f);
                pass.directions.push_back(normal[f]);
                Grow({static_cast<int>(pass.seeds.size()) - 1}, pass);
            }
    }

    // Each chart's direction becomes its mean normal, its seed its face closest to that.
    void Recenter(Clustering& pass) const {
        std::vector<Vector3> sums(pass.seeds.size(), {0, 0, 0});
        for (int f : pass.faces)
            sums[label[f]] = sums[label[f]] + normal[f] * area[f];
        std::vector<double> best(pass.seeds.size(), -2);
        for (int f : pass.faces) {
            const int c = label[f];
            const double closeness = Dot(normal[f], sums[c]);
            if (closeness > best[c])
                best[c] = closeness, pass.seeds[c] = f;
        }
        for (size_t c = 0; c < pass.seeds.size(); ++c)
            pass.directions[c] = sums[c] * (1 / Length(sums[c]));
    }

    // All charts grown again side by side from their seeds; true when they take every face.
    bool Regrow(Clustering& pass) {
        for (int f : pass.faces)
            label[f] = -1;
        std::vector<int> all(pass.seeds.size());
        for (size_t c = 0; c < all.size(); ++c)
            all[c] = static_cast<int>(c);
        Grow(all, pass);
        return std::all_of(pass.faces.begin(), pass.faces.end(), [&](int f) { return label[f] >= 0; });
    }

    // Tries to do without each chart, the smallest first: its neighbours grow into its faces, each
    // face to the chart whose direction it deviates least from, within the spread. When they take all
    // its faces the chart is gone; otherwise it stays as it was. Then the charts settle once more, kept
    // only if they then still take every face.
    bool RemoveCharts(Clustering& pass) {
        std::vector<std::vector<int>> members(pass.seeds.size());
        for (int f : pass.faces)
            members[label[f]].push_back(f);
        std::vector<int> order(members.size());
        for (size_t c = 0; c < order.size(); ++c)
            order[c] = static_cast<int>(c);
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return members[a].size() < members[b].size(); });
        for (int c : order)
            Absorb(pass, members, c);
        std::vector<int> renumbered(members.size(), -1);
        std::vector<int> seeds;
        std::vector<Vector3> directions;
        for (size_t c = 0; c < members.size(); ++c)
            if (!members[c].empty()) {
                renumbered[c] = static_cast<int>(seeds.size());
                seeds.push_back(pass.seeds[c]);
                directions.push_back(pass.directions[c]);
            }
        std::vector<int> labels;
        for (int f : pass.faces)
            labels.push_back(label[f] = renumbered[label[f]]);
        const bool removed = seeds.size() < members.size();
        pass.seeds = seeds, pass.directions = directions;
        Recenter(pass);
        if (Regrow(pass))
            return removed;
        pass.seeds = seeds, pass.directions = directions;
        for (size_t i = 0; i < pass.faces.size(); ++i)
            label[pass.faces[i]] = labels[i];
        return removed;
    }

    // A face that two of its neighbours' chart would take (within that chart's spread) moves to it: the
    // border then runs straight past it instead of round it, and seams get shorter. Such a face borders
    // at most one face of its own chart, so that chart stays one piece.
    void SmoothBorders(const Clustering& pass) {
        std::vector<int> size(pass.seeds.size(), 0);
        for (int f : pass.faces)
            ++size[label[f]];
        for (int round = 0; round < smoothingRounds; ++round)
            for (int f : pass.faces) {
                int labels[3], faces[3], other = -1, across = -1;
                for (int k = 0; k < 3; ++k) {
                    faces[k] = neighbour[3 * f + k];
                    const bool apart =
                        faces[k] >= 0 && member[faces[k]] == pass.token && label[faces[k]] != label[f];
                    labels[k] = apart ? label[faces[k]] : -1;
                }
                for (int k = 0; k < 3; ++k)
                    for (int j = k + 1; j < 3; ++j)
                        if (labels[k] >= 0 && labels[k] == labels[j])
                            other = labels[k], across = faces[k];
                if (other < 0 || size[label[f]] < 2 ||
                    !MayJoin(across, f, pass.directions[other], pass.spreadCosine))
                    continue;
                --size[label[f]];
                ++size[other];
                label[f] = other;
            }
    }

    void Absorb(Clustering& pass, std::vector<std::vector<int>>& members, int c) {
        std::vector<int>& faces = members[c];
        for (int f : faces)
            label[f] = -1;
        std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue;
        auto offer = [&](int f) { // f: a face of the chart that borders labelled ones
            for (int k = 0; k < 3; ++k) {
                const int g = neighbour[3 * f + k];
                if (g >= 0 && member[g] == pass.token && label[g] >= 0 &&
                    MayJoin(g, f, pass.directions[label[g]], pass.spreadCosine))
                    queue.push({1 - Dot(normal[f], pass.directions[label[g]]), f, label[g]});
            }
        };
        for (int f : faces)
            offer(f);
        size_t taken = 0;
        while (!queue.empty()) {
            const Candidate next = queue.top();
            queue.pop();
            if (label[next.face] >= 0)
                continue;
            label[next.face] = next.chart;
            ++taken;
            for (int k = 0; k < 3; ++k) {
                const int g = neighbour[3 * next.face + k];
                if (g >= 0 && member[g] == pass.token && label[g] < 0)
                    offer(g);
            }
        }
        if (taken < faces.size()) {
            for (int f : faces)
                label[f] = c;
            return;
        }
        for (int f : faces)
            members[label[f]].push_back(f);
        faces.clear();
    }

    // Grows the given charts side by side from their seeds over faces of this pass not yet labelled.
    void Grow(const std::vector<int>& growing, const Clustering& pass) {
        const std::vector<int>& seeds = pass.seeds;
        const std::vector<Vector3>& directions = pass.directions;
        const int token = pass.token;
        const double spreadCosine = pass.spreadCosine;
        std::priority_queue<Candidate, std::vector<Candidate>, std::greater<Candidate>> queue;
        for (int c : growing)
            queue.push({0, seeds[c], c});
        while (!queue.empty()) {
            const Candidate next = queue.top();
            queue.pop();
            if (label[next.face] >= 0)
                continue;
            label[next.face] = next.chart;
            for (int k = 0; k < 3; ++k) {
                const int g = neighbour[3 * next.face + k];
                if (g < 0 || member[g] != token || label[g] >= 0 ||
                    !MayJoin(next.face, g, directions[next.chart], spreadCosine))
                    continue;
                queue.push({1 - Dot(normal[g], directions[next.chart]), g, next.chart});
            }
        }
    }

    // Merges neighbouring charts while the merged chart stays within the spread of its mean direction,
    // the pairs with the longest common border first.
    std::vector<std::vector<int>> Merge(std::vector<std::vector<int>> charts, int token,
                                        double spreadCosine) {
        for (size_t c = 0; c < charts.size(); ++c)
            for (int f : charts[c])
                label[f] = static_cast<int>(c);
        for (bool merged = true; merged;) {
            merged = false;
            std::vector<Border> edges;
            for (size_t c = 0; c < charts.size(); ++c)
                for (int f : charts[c])
                    for (int k = 0; k < 3; ++k) {
                        const int g = neighbour[3 * f + k];
                        if (g >= 0 && member[g] == token && label[g] > static_cast<int>(c) &&
                            materials[g] == materials[f] && Dot(normal[f], normal[g]) >= bendCosine)
                            edges.push_back({static_cast<int>(c), label[g], EdgeLength(f, k)});
                    }
            const std::vector<Border> pairs = LongestBordersFirst(std::move(edges));
            std::vector<bool> changed(charts.size(), false);
            for (const Border& pair : pairs) {
                if (changed[pair.a] || changed[pair.b])
                    continue;
                std::vector<int> both = charts[pair.a];
                both.insert(both.end(), charts[pair.b].begin(), charts[pair.b].end());
                const Vector3 n = MeanNormal(both);
                if (!std::all_of(both.begin(), both.end(),
                                 [&](int f) { return Dot(normal[f], n) >= spreadCosine; }))
                    continue;
                for (int f : charts[pair.b])
                    label[f] = pair.a;
                charts[pair.a] = std::move(both);
                charts[pair.b].clear();
                changed[pair.a] = changed[pair.b] = merged = true;
            }
            charts.erase(std::remove_if(charts.begin(), charts.end(),
                                        [](const std::vector<int>& chart) { return chart.empty(); }),
                         charts.end());
            for (size_t c = 0; c < charts.size(); ++c)
                for (int f : charts[c])
                    label[f] = static_cast<int>(c);
        }
        return charts;
    }

    Vector3 MeanNormal(const std::vector<int>& faces) const {
        Vector3 sum{0, 0, 0};
        for (int f : faces)
            sum = sum + normal[f] * area[f];
        return sum * (1 / Length(sum));
    }

    // Growing compares each face with its chart's direction of the round before, and the chart's own mean
    // differs a little from that; the finished chart is held to the spread, with a little room, against
    // its own mean.
    bool WithinSpread(const std::vector<int>& faces, double spreadDegrees) const {
        const Vector3 n = MeanNormal(faces);
        const double least = Cosine(spreadDegrees + spreadAllowanceDegrees);
        return std::all_of(faces.begin(), faces.end(), [&](int f) { return Dot(normal[f], n) >= least; });
    }

    // The plane through the chart's first corner across its area-weighted mean normal, seen from the side
    // that normal points to.
    Frame PlaneOf(const std::vector<int>& faces) const {
        const Vector3 n = MeanNormal(faces);
        const Vector3 axis = std::fabs(n.x) < 0.6 ? Vector3{1, 0, 0} : Vector3{0, 1, 0};
        const Vector3 t1 = Cross(axis, n) * (1 / Length(Cross(axis, n)));
        return {Corner(faces[0], 0), t1, Cross(n, t1)};
    }

    std::vector<ChartPoint> Flatten(const std::vector<int>& faces, const Frame& frame) const {
        std::vector<ChartPoint> corners;
        corners.reserve(3 * faces.size());
        for (int f : faces)
            for (int k = 0; k < 3; ++k) {
                const Vector3 d = Corner(f, k) - frame.origin;
                corners.push_back({Dot(d, frame.t1), Dot(d, frame.t2)});
            }
        return corners;
    }

    // A face without a shape joins the chart of a face it shares a vertex with (of the same material),
    // projected onto that chart's plane, when each of its corners is a vertex of that chart or lies where
    // another of its corners does (a zero-length edge): it then lies along the chart's own points and
    // covers nothing. Faces that only touch other faces without a shape join through them.
    void JoinShapeless() {
        std::vector<std::pair<uint32_t, int>> uses; // vertex, face
        for (int f = 0; f < FaceCount(); ++f)
            if (Valid(f))
                for (uint32_t v : {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c})
                    uses.push_back({v, f});
        std::sort(uses.begin(), uses.end());
        std::vector<int> waiting;
        for (int f = 0; f < FaceCount(); ++f)
            if (chartOf[f] < 0 && Valid(f))
                waiting.push_back(f);
        while (!waiting.empty()) {
            std::vector<std::pair<int, int>> joins; // face, chart
            std::vector<int> still;
            for (int f : waiting) {
                int chart = -1;
                for (uint32_t v : {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c}) {
                    auto use = std::lower_bound(uses.begin(), uses.end(), std::make_pair(v, -1));
                    for (; chart < 0 && use != uses.end() && use->first == v; ++use) {
                        const int c = chartOf[use->second];
                        if (c >= 0 && charts[c].material == materials[f] && CornersIn(f, c, uses))
                            chart = c;
                    }
                }
                if (chart >= 0)
                    joins.push_back({f, chart});
                else
                    still.push_back(f);
            }
            if (joins.empty())
                break;
            for (const auto& [f, c] : joins) {
                const std::vector<ChartPoint> corners = Flatten({f}, frames[c]);
                charts[c].faces.push_back(f);
                charts[c].corners.insert(charts[c].corners.end(), corners.begin(), corners.end());
                chartOf[f] = c;
            }
            waiting = std::move(still);
        }
    }

    // Charts that meet along a border which both lay out alike (the same lengths and angles, as along
    // the straight edge between two sides of a box or two strips of a faceted cylinder) are joined
    // there, the pairs with the longest border first: the second is turned and moved onto the first,
    // and kept so when the two then lie flat together. Each keeps the density it had.
    void HingeCharts() {
        std::vector<Border> edges;
        for (int f = 0; f < FaceCount(); ++f)
            for (int k = 0; k < 3; ++k) {
                const int g = neighbour[3 * f + k];
                if (g >= 0 && chartOf[f] >= 0 && chartOf[g] > chartOf[f] && materials[f] == materials[g])
                    edges.push_back({chartOf[f], chartOf[g], EdgeLength(f, k)});
            }
        const std::vector<Border> pairs = LongestBordersFirst(std::move(edges));
        points.assign(charts.size(), {});
        std::vector<int> joinedTo(charts.size(), -1);
        auto find = [&](int c) {
            while (joinedTo[c] >= 0)
                c = joinedTo[c];
            return c;
        };
        for (const Border& pair : pairs) {
            const int a = find(pair.a), b = find(pair.b);
            if (a != b && Hinge(a, b))
                joinedTo[b] = a;
        }
        std::vector<TextureChart> kept;
        for (size_t c = 0; c < charts.size(); ++c)
            if (joinedTo[c] < 0) {
                for (int f : charts[c].faces)
                    chartOf[f] = static_cast<int>(kept.size());
                kept.push_back(std::move(charts[c]));
            }
        charts = std::move(kept);
    }

    // The point of every vertex of a chart (of its first corner there), by vertex.
    std::vector<std::pair<uint32_t, ChartPoint>> PointsOf(const TextureChart& chart) const {
        std::vector<std::pair<uint32_t, ChartPoint>> points;
        for (size_t i = 0; i < chart.faces.size(); ++i) {
            const ExchangeFace& f = mesh.faces[chart.faces[i]];
            const uint32_t v[3] = {f.a, f.b, f.c};
            for (int k = 0; k < 3; ++k)
                points.push_back({v[k], chart.corners[3 * i + k]});
        }
        std::stable_sort(points.begin(), points.end(),
                         [](const auto& x, const auto& y) { return x.first < y.first; });
        points.erase(std::unique(points.begin(), points.end(),
                                 [](const auto& x, const auto& y) { return x.first == y.first; }),
                     points.end());
        return points;
    }

    // Joins chart b to chart a along their common edges when a turn and a move put b's points of all the
    // vertices they share onto a's (to a hundred-thousandth of their span), so that the charts stay
    // continuous wherever they meet, and the two then lie flat together.
    bool Hinge(int a, int b) {
        for (int c : {a, b})
            if (points[c].empty())
                points[c] = PointsOf(charts[c]);
        const std::vector<std::pair<uint32_t, ChartPoint>>&inA = points[a], &inB = points[b];
        std::vector<uint32_t> shared;
        for (size_t i = 0, j = 0; i < inA.size() && j < inB.size();)
            if (inA[i].first < inB[j].first)
                ++i;
            else if (inB[j].first < inA[i].first)
                ++j;
            else
                shared.push_back(inA[i].first), ++i, ++j;
        if (shared.size() < 2)
            return false;
        auto at = [](const std::vector<std::pair<uint32_t, ChartPoint>>& points, uint32_t v) {
            return std::lower_bound(points.begin(), points.end(), v,
                                    [](const auto& x, uint32_t key) { return x.first < key; })
                ->second;
        };
        const ChartPoint pa = at(inA, shared[0]), pb = at(inB, shared[0]);
        ChartPoint qa = pa, qb = pb;
        double span = 0;
        for (uint32_t v : shared) {
            const ChartPoint p = at(inA, v);
            const double d = std::sqrt((p.x - pa.x) * (p.x - pa.x) + (p.y - pa.y) * (p.y - pa.y));
            if (d > span)
                span = d, qa = p, qb = at(inB, v);
        }
        const double dax = qa.x - pa.x, day = qa.y - pa.y, dbx = qb.x - pb.x, dby = qb.y - pb.y;
        const double spanB = std::sqrt(dbx * dbx + dby * dby);
        const double tolerance = 1e-5 * span;
        if (!(span > 0) || std::fabs(span - spanB) > tolerance)
            return false;
        const double c = (dax * dbx + day * dby) / (span * spanB),
                     s = (dbx * day - dby * dax) / (span * spanB);
        auto moved = [&](const ChartPoint& p) {
            const double x = p.x - pb.x, y = p.y - pb.y;
            return ChartPoint{pa.x + c * x - s * y, pa.y + s * x + c * y};
        };
        for (uint32_t v : shared) {
            const ChartPoint p = moved(at(inB, v)), q = at(inA, v);
            if (std::fabs(p.x - q.x) > tolerance || std::fabs(p.y - q.y) > tolerance)
                return false;
        }
        TextureChart& to = charts[a];
        const TextureChart& from = charts[b];
        std::vector<ChartPoint> corners = to.corners;
        for (size_t i = 0; i < from.faces.size(); ++i) {
            const ExchangeFace& f = mesh.faces[from.faces[i]];
            const uint32_t v[3] = {f.a, f.b, f.c};
            for (int k = 0; k < 3; ++k)
                corners.push_back(std::binary_search(shared.begin(), shared.end(), v[k])
                                      ? at(inA, v[k])
                                      : moved(from.corners[3 * i + k]));
        }
        std::vector<ChartPoint> shapedCorners;
        std::vector<int> faces = to.faces;
        faces.insert(faces.end(), from.faces.begin(), from.faces.end());
        for (size_t i = 0; i < faces.size(); ++i)
            if (area[faces[i]] > 0)
                shapedCorners.insert(shapedCorners.end(), corners.begin() + 3 * i,
                                     corners.begin() + 3 * i + 3);
        if (!LiesFlat(shapedCorners))
            return false;
        for (int f : from.faces)
            chartOf[f] = a;
        to.faces = std::move(faces);
        to.corners = std::move(corners);
        charts[b].faces.clear();
        charts[b].corners.clear();
        points[a].clear(); // made again when next asked for
        points[b].clear();
        return true;
    }

    // Whether every corner of face f is a vertex of chart c, or at the place of a corner that is.
    bool CornersIn(int f, int c, const std::vector<std::pair<uint32_t, int>>& uses) const {
        const uint32_t v[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
        bool in[3];
        for (int k = 0; k < 3; ++k) {
            in[k] = false;
            for (auto use = std::lower_bound(uses.begin(), uses.end(), std::make_pair(v[k], -1));
                 !in[k] && use != uses.end() && use->first == v[k]; ++use)
                in[k] = use->second != f && chartOf[use->second] == c;
        }
        for (int k = 0; k < 3; ++k) {
            bool placed = in[k];
            for (int j = 0; j < 3 && !placed; ++j) {
                const Vector3 d = Corner(f, k) - Corner(f, j);
                placed = in[j] && d.x == 0 && d.y == 0 && d.z == 0;
            }
            if (!placed)
                return false;
        }
        return true;
    }

    std::vector<ChartPoint> ShapelessCorners() const { return {{0, 0}, {medianEdge, 0}, {0, medianEdge}}; }

    // frame: the chart's plane (none for a chart of a face without a shape).
    void Emit(std::vector<int> faces, std::vector<ChartPoint> corners, const Frame& frame) {
        TextureChart chart;
        chart.mesh = meshIndex;
        chart.material = materials[faces[0]];
        chart.faces = std::move(faces);
        chart.corners = std::move(corners);
        for (int f : chart.faces)
            chartOf[f] = static_cast<int>(charts.size());
        charts.push_back(std::move(chart));
        frames.push_back(frame);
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
    const double bendCosine = Cosine(chartBendDegrees);
    std::vector<Vector3> normal;
    std::vector<double> area;
    std::vector<int> neighbour;
    std::vector<int> member; // the token of the clustering pass a face takes part in
    std::vector<int> label;  // a face's chart in the clustering pass, -1 before it has one
    std::vector<int> chartOf;
    int lastToken = 0;
    double medianEdge = 1;
    std::vector<TextureChart> charts;
    std::vector<Frame> frames; // per chart
    // Per chart while hinges are tried: PointsOf, or empty until first asked for.
    std::vector<std::vector<std::pair<uint32_t, ChartPoint>>> points;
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
