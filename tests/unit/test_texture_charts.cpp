// The painter's texture charts and their packing, checked as properties of what it returns for real
// scenes exported by the plug-in: the demo scene, a finely divided sphere and a glTF model of many
// meshes. Every returned key is one the export wrote, no two faces of one texture overlap, texel
// density is even, and every chart is one connected piece that is continuous across its inner edges.

#include "painter/core/exchange_scene.h"
#include "painter/core/paint_job.h"
#include "painter/core/uv_atlas.h"

#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include "exchange_reader.h"
#include "export_scenes.h"
#include "hostapi.h"
#include "host/app/scene/scene_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

namespace {

const char* const engineGltf =
    "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";

// The exchange file of a whole-scene export of a scene description or glTF file.
std::string ExportSceneFile(const std::string& scenePath, const std::string& name) {
    Interface host;
    CStr error;
    EXPECT_TRUE(ReadSceneInput(&host, scenePath.c_str(), error)) << error.data();
    UtilityRecord record;
    record.hostInterface = &host;
    record.rootNode = host.GetRootNode();
    const std::string path = TempFilePath(name);
    EXPECT_TRUE(ExportScene(record, path.c_str(), nullptr, AllNodes));
    ClearExportLists(record);
    return path;
}

struct Corner {
    double u, v;
};

// The texture coordinates that the return file gives each mesh, by node key.
std::map<uint64_t, std::vector<Corner>> ReturnedCorners(const ExchangeFile& returned) {
    std::map<uint64_t, std::vector<Corner>> corners;
    for (const ExchangeChunk* chunk : ChunksWithId(returned, CHUNK_RETURN_UV)) {
        PayloadReader fields(chunk->payload);
        std::vector<Corner>& mesh = corners[chunk->key];
        for (int32_t i = 0, faces = fields.I32(); i < 3 * faces; ++i) {
            const double u = fields.F32(), v = fields.F32();
            EXPECT_EQ(fields.F32(), 0.0f) << "w";
            mesh.push_back({u, v});
        }
    }
    return corners;
}

double Area2(const Corner* c) {
    return (c[1].u - c[0].u) * (c[2].v - c[0].v) - (c[1].v - c[0].v) * (c[2].u - c[0].u);
}

// Twice the area of a face in 3D, 0 when it has no shape (collapsed, or a vertex the mesh lacks).
double SurfaceArea2(const ExchangeMesh& mesh, const ExchangeFace& face) {
    const uint32_t count = static_cast<uint32_t>(mesh.VertexCount());
    if (face.a >= count || face.b >= count || face.c >= count)
        return 0;
    const float* a = &mesh.vertices[3 * face.a];
    const float* b = &mesh.vertices[3 * face.b];
    const float* c = &mesh.vertices[3 * face.c];
    const double ab[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                 ac[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const double n[3] = {ab[1] * ac[2] - ab[2] * ac[1], ab[2] * ac[0] - ab[0] * ac[2],
                         ab[0] * ac[1] - ab[1] * ac[0]};
    const double area2 = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double longest = std::max(
        {ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2], ac[0] * ac[0] + ac[1] * ac[1] + ac[2] * ac[2]});
    return area2 > 1e-5 * longest ? area2 : 0;
}

// True when the triangles share an area deeper than a millionth of the texture's side (a thousandth of
// a texel or less, what rounding the coordinates to floats can make): no edge of either separates them.
// Corners are measured from the edge's first corner, so that the corners of an edge that both share lie
// exactly on it.
bool Overlap(const Corner* a, const Corner* b) {
    const double depth = 1e-6;
    for (const Corner* t : {a, b})
        for (int k = 0; k < 3; ++k) {
            const Corner o = t[k];
            const double nu = t[(k + 1) % 3].v - o.v, nv = o.u - t[(k + 1) % 3].u;
            auto along = [&](const Corner& p) { return (p.u - o.u) * nu + (p.v - o.v) * nv; };
            double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (int i = 0; i < 3; ++i) {
                minA = std::min(minA, along(a[i])), maxA = std::max(maxA, along(a[i]));
                minB = std::min(minB, along(b[i])), maxB = std::max(maxB, along(b[i]));
            }
            const double length = std::hypot(nu, nv);
            if (maxA <= minB + depth * length || maxB <= minA + depth * length)
                return false;
        }
    return true;
}

// The first pair of overlapping faces among faces, found through a grid over the texture square;
// empty when there is none.
std::string FindOverlap(const std::vector<const Corner*>& faces) {
    const int cells = 128;
    std::vector<std::vector<int>> grid(cells * cells);
    auto cell = [&](double value) { return std::clamp(static_cast<int>(value * cells), 0, cells - 1); };
    for (size_t f = 0; f < faces.size(); ++f) {
        const Corner* c = faces[f];
        for (int y = cell(std::min({c[0].v, c[1].v, c[2].v})); y <= cell(std::max({c[0].v, c[1].v, c[2].v}));
             ++y)
            for (int x = cell(std::min({c[0].u, c[1].u, c[2].u}));
                 x <= cell(std::max({c[0].u, c[1].u, c[2].u})); ++x)
                grid[y * cells + x].push_back(static_cast<int>(f));
    }
    for (const std::vector<int>& members : grid)
        for (size_t i = 0; i < members.size(); ++i)
            for (size_t j = i + 1; j < members.size(); ++j)
                if (Overlap(faces[members[i]], faces[members[j]])) {
                    std::string text =
                        "faces " + std::to_string(members[i]) + " and " + std::to_string(members[j]);
                    for (const Corner* t : {faces[members[i]], faces[members[j]]})
                        for (int k = 0; k < 3; ++k) {
                            char corner[64];
                            snprintf(corner, sizeof corner, " (%.9g, %.9g)", t[k].u, t[k].v);
                            text += corner;
                        }
                    return text;
                }
    return "";
}

struct Figures {
    size_t faces = 0, charts = 0;
    double lowest = 0, highest = 0; // density of the extreme faces, relative to the median
    double density = 0;             // texels per mesh unit
};

// The unwrap of every mesh, as these tests measure the charts also of meshes whose layout is usable.
AtlasOptions UnwrapEverything() {
    AtlasOptions options;
    options.unwrapAll = true;
    return options;
}

class TextureChartsTest : public ::testing::Test {
  protected:
    // Paints the exchange and checks every property; returns the figures for the scene's report.
    Figures CheckScene(const std::string& exchangePath) {
        Figures figures;
        ExchangeScene scene;
        std::string error;
        EXPECT_TRUE(ReadExchangeScene(exchangePath.c_str(), scene, error)) << error;
        const ExchangeFile exchange = ReadExchangeFile(exchangePath);
        const std::string returnPath = exchangePath + ".return";
        PaintResult result;
        PainterOptions options;
        options.unwrap = UnwrapChoice::AllMeshes;
        EXPECT_TRUE(PaintExchange(exchangePath, returnPath, options, result, error)) << error;
        const ExchangeFile returned = ReadExchangeFile(returnPath);
        EXPECT_EQ(returned.error, "");
        for (const std::string& texture : result.textures)
            std::filesystem::remove(texture);

        CheckKeys(exchange, returned);
        const std::map<uint64_t, std::vector<Corner>> corners = ReturnedCorners(returned);

        // Density: texture area over surface area, face by face, against the median of the faces of its
        // texture (each material's texture has a size of its own, a power of two).
        std::map<uint64_t, std::vector<double>> densities;
        std::map<uint64_t, std::vector<const Corner*>> textures; // faces by material
        for (const ExchangeMesh& mesh : scene.meshes) {
            if (mesh.faces.empty())
                continue;
            const std::vector<Corner>& uv = corners.at(mesh.key);
            EXPECT_EQ(uv.size(), 3 * mesh.faces.size()) << mesh.name;
            const std::vector<uint64_t> materials = FaceMaterials(scene, mesh);
            for (size_t f = 0; f < mesh.faces.size(); ++f) {
                const Corner* c = &uv[3 * f];
                for (int k = 0; k < 3; ++k)
                    EXPECT_TRUE(c[k].u >= 0 && c[k].u <= 1 && c[k].v >= 0 && c[k].v <= 1)
                        << mesh.name << " " << f;
                textures[materials[f]].push_back(c);
                const double surface = SurfaceArea2(mesh, mesh.faces[f]);
                if (surface > 0) {
                    EXPECT_GT(Area2(c), 0) << mesh.name << " face " << f << " is turned over or flat";
                    densities[materials[f]].push_back(Area2(c) / surface);
                }
            }
            figures.faces += mesh.faces.size();
        }
        for (const auto& [material, faces] : textures)
            EXPECT_EQ(FindOverlap(faces), "") << "overlap in the texture of material " << material;
        EXPECT_FALSE(densities.empty());
        // Each material's texture has a size of its own (a power of two), so faces are measured against
        // the median of their own texture. Nine faces in ten within half and twice the median; the few
        // at a chart's rim, turned furthest from its plane, keep at least a third of their area.
        figures.lowest = INFINITY, figures.highest = 0;
        for (auto& [material, density] : densities) {
            std::sort(density.begin(), density.end());
            const double median = density[density.size() / 2];
            figures.lowest = std::min(figures.lowest, density.front() / median);
            figures.highest = std::max(figures.highest, density.back() / median);
            EXPECT_GE(density[density.size() * 5 / 100] / median, 0.5);
            EXPECT_LE(density[density.size() * 95 / 100] / median, 2.0);
        }
        EXPECT_GE(figures.lowest, 0.3);
        EXPECT_LE(figures.highest, 2.0);

        const SceneAtlas atlas = UnwrapScene(scene, UnwrapEverything());
        CheckCharts(scene, atlas);
        figures.charts = atlas.charts.size();
        figures.density = atlas.density;
        return figures;
    }

    // Every UV chunk names a mesh of the export and gives all its faces, once; every material chunk
    // names a material of the export.
    static void CheckKeys(const ExchangeFile& exchange, const ExchangeFile& returned) {
        std::map<uint64_t, int32_t> meshFaces;
        std::set<uint64_t> materials;
        for (const ExchangeChunk* mesh : ChunksWithId(exchange, CHUNK_MESH)) {
            PayloadReader fields(mesh->payload);
            fields.Transform();
            fields.U32();
            for (uint32_t slots = fields.U32(); slots > 0; --slots)
                fields.U32();
            const int32_t vertices = fields.I32();
            for (int32_t i = 0; i < 3 * vertices; ++i)
                fields.F32();
            meshFaces[mesh->key] = fields.I32();
        }
        for (const ExchangeChunk* list : ChunksWithId(exchange, CHUNK_MATERIAL_LIST))
            for (const ExchangeChunk& material : list->children)
                materials.insert(material.key);
        std::set<uint64_t> seen;
        for (const ExchangeChunk& chunk : returned.chunks) {
            if (chunk.id == CHUNK_RETURN_UV) {
                ASSERT_EQ(meshFaces.count(chunk.key), 1u) << "a UV chunk for a key the export did not write";
                EXPECT_EQ(PayloadReader(chunk.payload).I32(), meshFaces[chunk.key]);
                EXPECT_TRUE(seen.insert(chunk.key).second) << "two UV chunks for one mesh";
            } else if (chunk.id == CHUNK_RETURN_MATERIAL) {
                EXPECT_EQ(materials.count(chunk.key), 1u)
                    << "a material chunk for a key the export did not write";
            } else {
                EXPECT_EQ(chunk.id, static_cast<uint32_t>(CHUNK_END));
            }
        }
        for (const auto& [key, faces] : meshFaces)
            EXPECT_EQ(seen.count(key), faces > 0 ? 1u : 0u) << "mesh " << key;
    }

    // Each chart is one piece: its faces are joined through shared edges (a face without area through a
    // shared vertex), and at every edge that faces of it share, they give the edge's ends the same
    // texture coordinates.
    static void CheckCharts(const ExchangeScene& scene, const SceneAtlas& atlas) {
        for (const TextureChart& chart : atlas.charts) {
            const ExchangeMesh& mesh = scene.meshes[chart.mesh];
            std::map<std::pair<uint32_t, uint32_t>, std::vector<std::pair<size_t, int>>>
                edges; // face, corner
            for (size_t i = 0; i < chart.faces.size(); ++i) {
                const ExchangeFace& f = mesh.faces[chart.faces[i]];
                const uint32_t v[3] = {f.a, f.b, f.c};
                for (int k = 0; k < 3; ++k)
                    edges[std::minmax(v[k], v[(k + 1) % 3])].push_back({i, k});
            }
            std::vector<int> group(chart.faces.size());
            for (size_t i = 0; i < group.size(); ++i)
                group[i] = static_cast<int>(i);
            std::function<int(int)> root = [&](int i) {
                return group[i] == i ? i : group[i] = root(group[i]);
            };
            // A face without area belongs to the piece of the faces it shares a vertex with.
            std::map<uint32_t, std::vector<int>> byVertex;
            for (size_t i = 0; i < chart.faces.size(); ++i) {
                const ExchangeFace& f = mesh.faces[chart.faces[i]];
                for (uint32_t v : {f.a, f.b, f.c})
                    byVertex[v].push_back(static_cast<int>(i));
            }
            for (size_t i = 0; i < chart.faces.size(); ++i) {
                const ExchangeFace& f = mesh.faces[chart.faces[i]];
                if (SurfaceArea2(mesh, f) == 0)
                    for (uint32_t v : {f.a, f.b, f.c})
                        for (int j : byVertex[v])
                            group[root(static_cast<int>(i))] = root(j);
            }
            for (const auto& [edge, uses] : edges) {
                for (size_t u = 1; u < uses.size(); ++u) {
                    group[root(static_cast<int>(uses[u - 1].first))] = root(static_cast<int>(uses[u].first));
                    const auto& [face, k] = uses[u - 1];
                    const auto& [other, l] = uses[u];
                    if (face == other)
                        continue; // a collapsed face that runs along one edge twice
                    // The same vertex has the same coordinates in both faces.
                    const ExchangeFace& f = mesh.faces[chart.faces[face]];
                    const ExchangeFace& g = mesh.faces[chart.faces[other]];
                    const uint32_t fv[3] = {f.a, f.b, f.c}, gv[3] = {g.a, g.b, g.c};
                    for (int a = 0; a < 2; ++a)
                        for (int b = 0; b < 2; ++b) {
                            const int fk = (k + a) % 3, gl = (l + b) % 3;
                            if (fv[fk] != gv[gl])
                                continue;
                            const ChartPoint& p = chart.corners[3 * face + fk];
                            const ChartPoint& q = chart.corners[3 * other + gl];
                            ASSERT_TRUE(p.x == q.x && p.y == q.y) << mesh.name << ": a seam inside a chart";
                        }
                }
            }
            for (size_t i = 0; i < group.size(); ++i)
                ASSERT_EQ(root(static_cast<int>(i)), root(0)) << mesh.name << ": a chart in pieces";
        }
    }

    static size_t ChartsOf(const ExchangeScene& scene, const SceneAtlas& atlas, const std::string& name,
                           size_t& faces) {
        size_t charts = 0;
        faces = 0;
        for (const TextureChart& chart : atlas.charts)
            if (scene.meshes[chart.mesh].name == name) {
                ++charts;
                faces += chart.faces.size();
            }
        return charts;
    }

    static void Print(const char* what, const Figures& f) {
        printf(
            "%s: %zu faces in %zu charts; density of the faces from %.3f to %.3f of the median; %.2f texels "
            "per unit\n",
            what, f.faces, f.charts, f.lowest, f.highest, f.density);
    }
};

TEST_F(TextureChartsTest, DemoSceneBoxFloorAndSphereAreWholePieces) {
    const std::string path = ExportSceneFile(QX_SOURCE_DIR "/scenes/exchange-demo.json", "charts-demo.bin");
    Print("demo scene", CheckScene(path));
    ExchangeScene scene;
    std::string error;
    ASSERT_TRUE(ReadExchangeScene(path.c_str(), scene, error)) << error;
    const SceneAtlas atlas = UnwrapScene(scene, UnwrapEverything());
    size_t faces = 0;
    EXPECT_EQ(ChartsOf(scene, atlas, "Floor", faces), 1u) << "the floor's quads lie in one plane";
    EXPECT_EQ(faces, 32u);
    EXPECT_LE(ChartsOf(scene, atlas, "Crate01", faces), 6u) << "no more than one chart per side of the box";
    const size_t lampCharts = ChartsOf(scene, atlas, "Lamp", faces);
    EXPECT_LE(lampCharts * 8, faces) << "the sphere comes back in pieces of many faces";
}

TEST_F(TextureChartsTest, AFinelyDividedSphere) {
    const std::string description = TempFilePath("charts-sphere.json");
    std::ofstream(description)
        << R"({"materials": [{"name": "Glass", "kind": "standard", "diffuse": [0.3, 0.6, 0.5]}],
        "nodes": [{"name": "Ball", "material": "Glass",
                   "object": {"kind": "sphere", "radius": 50, "segments": 64}}]})";
    Print("sphere of 64 segments", CheckScene(ExportSceneFile(description, "charts-sphere.bin")));
}

TEST_F(TextureChartsTest, AGltfModelOfManyMeshes) {
    if (!std::filesystem::exists(engineGltf))
        GTEST_SKIP() << engineGltf << " is missing (Debian package assimp-testmodels)";
    Print("2CylinderEngine", CheckScene(ExportSceneFile(engineGltf, "charts-engine.bin")));
}

} // namespace
