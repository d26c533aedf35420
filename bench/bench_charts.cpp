// The painter's texture charts measured against another layout of the same triangles (the chart table of
// scripts/chart-table.sh, which makes the other layout with xatlas in node):
//   bench_charts meshes <exchange file> <meshes file>
//       writes the exchange's meshes for the other layout program: a little-endian uint32 mesh count,
//       then per mesh uint32 vertex and face counts, float x y z per vertex and uint32 a b c per face
//       (a face naming a missing vertex is written as 0 0 0)
//   bench_charts table <name> <exchange file> [<coordinates file> <seconds>]
//       lays the exchange out with the painter and prints its row of the table, and the other layout's
//       row when a coordinates file is given: float u v per face corner, mesh after mesh, in one texture,
//       made in the given time.
// The same measures for both layouts, taken from the coordinates alone:
//   charts   pieces of faces joined at corners that share a vertex and its coordinates
//   seams    length of the edges whose two faces give their ends different coordinates, as a share of
//            the length of all edges
//   packing  texture area the faces cover over the area of the textures (one unit square per material
//            texture of the painter; the other layout has one)
//   density  texture area over surface area per face with a shape, relative to the median of its
//            texture: the 5th and 95th percentiles
#include "painter/core/exchange_scene.h"
#include "painter/core/uv_atlas.h"

#include "bench_support.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <tuple>

namespace {

struct Layout {
    std::vector<std::vector<float>> uvw; // per mesh: u, v, w of the corners of every face
    std::vector<std::vector<int>> group; // per mesh: the texture of every face
    int textures = 1;
};

struct Row {
    size_t charts = 0;
    double seamShare = 0, packing = 0, densityLow = 0, densityHigh = 0;
};

const float* Position(const ExchangeMesh& mesh, uint32_t v) {
    return &mesh.vertices[3 * static_cast<size_t>(v)];
}

bool Valid(const ExchangeMesh& mesh, const ExchangeFace& face) {
    const uint32_t count = static_cast<uint32_t>(mesh.VertexCount());
    return face.a < count && face.b < count && face.c < count;
}

double Distance(const float* p, const float* q) {
    const double x = double(q[0]) - p[0], y = double(q[1]) - p[1], z = double(q[2]) - p[2];
    return std::sqrt(x * x + y * y + z * z);
}

double SurfaceArea(const ExchangeMesh& mesh, const ExchangeFace& face) {
    const float *a = Position(mesh, face.a), *b = Position(mesh, face.b), *c = Position(mesh, face.c);
    const double ab[3] = {double(b[0]) - a[0], double(b[1]) - a[1], double(b[2]) - a[2]};
    const double ac[3] = {double(c[0]) - a[0], double(c[1]) - a[1], double(c[2]) - a[2]};
    const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                         ab[0] * ac[1] - ab[1] * ac[0]};
    return std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) / 2;
}

double TextureArea(const float* uvw) {
    return std::fabs((double(uvw[3]) - uvw[0]) * (double(uvw[7]) - uvw[1]) -
                     (double(uvw[4]) - uvw[1]) * (double(uvw[6]) - uvw[0])) /
           2;
}

class UnionFind {
  public:
    explicit UnionFind(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), size_t(0)); }
    size_t Root(size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void Join(size_t a, size_t b) { parent[Root(a)] = Root(b); }

  private:
    std::vector<size_t> parent;
};

// One corner of a face: where it lies in the texture, for finding the corners that share it.
struct CornerUse {
    uint32_t vertex, u, v;
    int group;
    size_t face; // numbered across the meshes
    bool operator<(const CornerUse& o) const {
        return std::tie(vertex, u, v, group, face) < std::tie(o.vertex, o.u, o.v, o.group, o.face);
    }
    bool SamePlace(const CornerUse& o) const {
        return vertex == o.vertex && u == o.u && v == o.v && group == o.group;
    }
};

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

size_t CountCharts(const ExchangeScene& scene, const Layout& layout) {
    size_t faces = 0;
    for (const ExchangeMesh& mesh : scene.meshes)
        faces += mesh.faces.size();
    UnionFind pieces(faces);
    size_t first = 0;
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        const ExchangeMesh& mesh = scene.meshes[m];
        std::vector<CornerUse> uses;
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const uint32_t v[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
            for (int k = 0; k < 3; ++k)
                uses.push_back({v[k], Bits(layout.uvw[m][9 * f + 3 * k]),
                                Bits(layout.uvw[m][9 * f + 3 * k + 1]), layout.group[m][f], first + f});
        }
        std::sort(uses.begin(), uses.end());
        for (size_t i = 1; i < uses.size(); ++i)
            if (uses[i].SamePlace(uses[i - 1]))
                pieces.Join(uses[i].face, uses[i - 1].face);
        first += mesh.faces.size();
    }
    size_t charts = 0;
    for (size_t f = 0; f < faces; ++f)
        charts += pieces.Root(f) == f;
    return charts;
}

// Share of the edges' length along which the two faces of an edge part in the texture.
double SeamShare(const ExchangeScene& scene, const Layout& layout) {
    struct EdgeUse {
        uint32_t low, high;
        float lowUv[2], highUv[2];
        int group;
        bool SameEdge(const EdgeUse& o) const { return low == o.low && high == o.high; }
        bool SamePlace(const EdgeUse& o) const {
            return group == o.group && std::memcmp(lowUv, o.lowUv, sizeof lowUv) == 0 &&
                   std::memcmp(highUv, o.highUv, sizeof highUv) == 0;
        }
    };
    double all = 0, seams = 0;
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        const ExchangeMesh& mesh = scene.meshes[m];
        std::vector<EdgeUse> uses;
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            if (!Valid(mesh, mesh.faces[f]))
                continue;
            const uint32_t v[3] = {mesh.faces[f].a, mesh.faces[f].b, mesh.faces[f].c};
            for (int k = 0; k < 3; ++k) {
                const int l = (k + 1) % 3;
                const float* uk = &layout.uvw[m][9 * f + 3 * k];
                const float* ul = &layout.uvw[m][9 * f + 3 * l];
                const bool forward = v[k] < v[l];
                uses.push_back({std::min(v[k], v[l]),
                                std::max(v[k], v[l]),
                                {forward ? uk[0] : ul[0], forward ? uk[1] : ul[1]},
                                {forward ? ul[0] : uk[0], forward ? ul[1] : uk[1]},
                                layout.group[m][f]});
            }
        }
        std::sort(uses.begin(), uses.end(), [](const EdgeUse& a, const EdgeUse& b) {
            return std::tie(a.low, a.high) < std::tie(b.low, b.high);
        });
        for (size_t i = 0; i < uses.size();) {
            size_t end = i + 1;
            bool parted = false;
            for (; end < uses.size() && uses[end].SameEdge(uses[i]); ++end)
                parted |= !uses[end].SamePlace(uses[i]);
            const double length = Distance(Position(mesh, uses[i].low), Position(mesh, uses[i].high));
            all += length;
            seams += parted ? length : 0;
            i = end;
        }
    }
    return all > 0 ? seams / all : 0;
}

Row Measure(const ExchangeScene& scene, const Layout& layout) {
    Row row;
    row.charts = CountCharts(scene, layout);
    row.seamShare = SeamShare(scene, layout);
    double covered = 0;
    std::vector<std::vector<double>> density(layout.textures);
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        const ExchangeMesh& mesh = scene.meshes[m];
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            if (!Valid(mesh, mesh.faces[f]))
                continue;
            const double texture = TextureArea(&layout.uvw[m][9 * f]);
            const double surface = SurfaceArea(mesh, mesh.faces[f]);
            covered += texture;
            if (surface > 0)
                density[layout.group[m][f]].push_back(texture / surface);
        }
    }
    row.packing = covered / layout.textures;
    std::vector<double> relative;
    for (std::vector<double>& faces : density) {
        if (faces.empty())
            continue;
        std::sort(faces.begin(), faces.end());
        const double median = faces[faces.size() / 2];
        for (double d : faces)
            relative.push_back(median > 0 ? d / median : 0);
    }
    std::sort(relative.begin(), relative.end());
    if (!relative.empty()) {
        row.densityLow = relative[relative.size() * 5 / 100];
        row.densityHigh = relative[std::min(relative.size() - 1, relative.size() * 95 / 100)];
    }
    return row;
}

Layout PainterLayout(const ExchangeScene& scene, double& seconds) {
    AtlasOptions options;
    options.unwrapAll = true; // the painter's own charts, also where the exchange's layout is usable
    const Clock::time_point start = Clock::now();
    SceneAtlas atlas = UnwrapScene(scene, options);
    seconds = Seconds(start);
    Layout layout;
    layout.uvw = std::move(atlas.uvw);
    layout.textures = static_cast<int>(atlas.groups.size());
    for (const ExchangeMesh& mesh : scene.meshes) {
        std::vector<int>& group = layout.group.emplace_back();
        for (uint64_t material : FaceMaterials(scene, mesh))
            group.push_back(static_cast<int>(FindGroup(atlas, material) - atlas.groups.data()));
    }
    return layout;
}

bool OtherLayout(const ExchangeScene& scene, const std::string& path, Layout& layout) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    bool complete = true;
    for (const ExchangeMesh& mesh : scene.meshes) {
        std::vector<float>& uvw = layout.uvw.emplace_back(9 * mesh.faces.size(), 0.0f);
        layout.group.emplace_back(mesh.faces.size(), 0);
        for (size_t corner = 0; corner < 3 * mesh.faces.size(); ++corner)
            complete &= std::fread(&uvw[3 * corner], sizeof(float), 2, file) == 2;
    }
    std::fclose(file);
    return complete;
}

int WriteMeshes(const ExchangeScene& scene, const std::string& path) {
    std::vector<unsigned char> bytes;
    Put(bytes, static_cast<uint32_t>(scene.meshes.size()));
    for (const ExchangeMesh& mesh : scene.meshes) {
        Put(bytes, static_cast<uint32_t>(mesh.VertexCount()));
        Put(bytes, static_cast<uint32_t>(mesh.faces.size()));
        for (size_t i = 0; i < 3 * static_cast<size_t>(mesh.VertexCount()); ++i)
            Put(bytes, mesh.vertices[i]);
        for (const ExchangeFace& face : mesh.faces) {
            const bool valid = Valid(mesh, face);
            for (uint32_t v : {face.a, face.b, face.c})
                Put(bytes, valid ? v : 0u);
        }
    }
    return WriteFile(path, bytes);
}

void Print(const std::string& name, const char* layout, const Row& row, double seconds) {
    printf("| %-16s | %-8s | %7zu | %6.2f %% | %7.3f | %5.2f-%5.2f (x%.2f) | %8.3f s |\n", name.c_str(),
           layout, row.charts, 100 * row.seamShare, row.packing, row.densityLow, row.densityHigh,
           row.densityLow > 0 ? row.densityHigh / row.densityLow : INFINITY, seconds);
}

int Usage() {
    fprintf(stderr, "usage: bench_charts meshes <exchange file> <meshes file>\n"
                    "       bench_charts table <name> <exchange file> [<coordinates file> <seconds>]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    const std::string mode = argv[1];
    const std::string exchange = mode == "table" ? argv[3] : argv[2];
    ExchangeScene scene;
    std::string error;
    if (!ReadExchangeScene(exchange.c_str(), scene, error)) {
        fprintf(stderr, "bench_charts: %s\n", error.c_str());
        return 1;
    }
    if (mode == "meshes" && argc == 4) {
        if (WriteMeshes(scene, argv[3]))
            return 0;
        fprintf(stderr, "bench_charts: cannot write %s\n", argv[3]);
        return 1;
    }
    if (mode != "table" || (argc != 4 && argc != 6))
        return Usage();
    double seconds = 0;
    const Layout painter = PainterLayout(scene, seconds);
    Print(argv[2], "painter", Measure(scene, painter), seconds);
    if (argc == 6) {
        Layout other;
        if (!OtherLayout(scene, argv[4], other)) {
            fprintf(stderr, "bench_charts: %s holds fewer coordinates than the exchange has corners\n",
                    argv[4]);
            return 1;
        }
        Print(argv[2], "xatlas", Measure(scene, other), std::atof(argv[5]));
    }
    return 0;
}
