#include "painter/core/uv_atlas.h"

#include "painter/core/chart_packing.h"
#include "painter/core/user_layout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// The faces of one material, mesh by mesh.
struct MaterialFaces {
    uint64_t material = 0;
    std::vector<std::pair<int, std::vector<int>>> meshes; // mesh index and its faces of the material
    double surfaceArea = 0;
    double textureArea = 0; // of the exchange's coordinates, in units of the whole texture
};

double MedianSurfaceEdge(const ExchangeScene& scene) {
    std::vector<double> edges;
    for (const ExchangeMesh& mesh : scene.meshes) {
        const uint32_t vertices = static_cast<uint32_t>(mesh.VertexCount());
        for (const ExchangeFace& face : mesh.faces) {
            const uint32_t corner[3] = {face.a, face.b, face.c};
            if (face.a >= vertices || face.b >= vertices || face.c >= vertices)
                continue;
            for (int k = 0; k < 3; ++k) {
                const float* p = &mesh.vertices[3 * static_cast<size_t>(corner[k])];
                const float* q = &mesh.vertices[3 * static_cast<size_t>(corner[(k + 1) % 3])];
                const double d[3] = {double(q[0]) - p[0], double(q[1]) - p[1], double(q[2]) - p[2]};
                // Not std::hypot: the two builds' libraries round it differently.
                edges.push_back(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]));
            }
        }
    }
    if (edges.empty())
        return 1;
    std::nth_element(edges.begin(), edges.begin() + edges.size() / 2, edges.end());
    return edges[edges.size() / 2] > 0 ? edges[edges.size() / 2] : 1;
}

double TextureArea(const float* uvw) {
    return 0.5 * std::fabs((uvw[3] - uvw[0]) * double(uvw[7] - uvw[1]) -
                           (uvw[4] - uvw[1]) * double(uvw[6] - uvw[0]));
}

// The faces of every material in order of first use; groupOf gets each material's place.
std::vector<MaterialFaces> FacesByMaterial(const ExchangeScene& scene,
                                           std::unordered_map<uint64_t, size_t>& groupOf) {
    std::vector<MaterialFaces> groups;
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        const ExchangeMesh& mesh = scene.meshes[m];
        const std::vector<uint64_t> materials = FaceMaterials(scene, mesh);
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            const auto [place, added] = groupOf.try_emplace(materials[f], groups.size());
            if (added)
                groups.push_back(MaterialFaces{materials[f], {}, 0, 0});
            MaterialFaces* group = &groups[place->second];
            if (group->meshes.empty() || group->meshes.back().first != static_cast<int>(m))
                group->meshes.push_back({static_cast<int>(m), {}});
            group->meshes.back().second.push_back(static_cast<int>(f));
            group->surfaceArea += SurfaceArea(mesh, static_cast<int>(f));
            if (mesh.uvw.size() == 9 * mesh.faces.size())
                group->textureArea += TextureArea(&mesh.uvw[9 * f]);
        }
    }
    return groups;
}

// The packed square's side of a group's charts with padding around each; offsets by chart index.
double PackGroup(const AtlasGroup& group, const std::vector<ChartPoint>& sizes, double padding,
                 std::vector<ChartPoint>& offsets) {
    std::vector<ChartPoint> groupSizes, positions;
    for (int c : group.charts)
        groupSizes.push_back(sizes[c]);
    const double side = PackRectangles(groupSizes, padding, positions);
    for (size_t i = 0; i < group.charts.size(); ++i)
        offsets[group.charts[i]] = positions[i];
    return side;
}

// Packs at the group's texture size with gutterTexels of padding: the padding depends on the side, which
// depends on the padding, so the packing is repeated until the padding holds at least three quarters of it.
double PackWithGutters(const AtlasGroup& group, const std::vector<ChartPoint>& sizes, double side,
                       std::vector<ChartPoint>& offsets) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        const double padding = gutterTexels * side / group.textureSize;
        const double packed = PackGroup(group, sizes, padding, offsets);
        if (padding * group.textureSize / packed >= 0.75 * gutterTexels)
            return packed;
        side = packed;
    }
    return side;
}

class AtlasBuilder {
  public:
    AtlasBuilder(const ExchangeScene& scene, const AtlasOptions& options) : scene(scene), options(options) {}

    SceneAtlas Build() {
        const std::vector<MaterialFaces> materials = FacesByMaterial(scene, groupOf);
        atlas.uvw.resize(scene.meshes.size());
        for (size_t m = 0; m < scene.meshes.size(); ++m)
            atlas.uvw[m].assign(9 * scene.meshes[m].faces.size(), 0.0f);
        double density = texelsPerMedianEdge / MedianSurfaceEdge(scene);
        std::vector<TextureDemand> demands;
        for (const MaterialFaces& faces : materials) {
            AtlasGroup& group = atlas.groups.emplace_back();
            group.material = faces.material;
            group.kept = !options.unwrapAll && KeepLayout(faces, group);
            demands.push_back({group.kept ? KeptSpan(faces) : 0, faces.material != 0});
            density = std::max(density, CarriedDensity(faces));
        }
        LayOutAnew(materials, demands);
        const TextureSizes sizes = SizeTextures(demands, density, options.budgetBytes);
        atlas.density = sizes.density;
        for (size_t g = 0; g < atlas.groups.size(); ++g)
            atlas.groups[g].textureSize = options.textureSize > 0 ? options.textureSize : sizes.sides[g];
        for (size_t g = 0; g < atlas.groups.size(); ++g)
            if (atlas.groups[g].material != 0)
                atlas.textureBytes += static_cast<size_t>(atlas.groups[g].textureSize) *
                                      atlas.groups[g].textureSize * bytesPerTexel;
        PlaceNewCharts(demands);
        return std::move(atlas);
    }

  private:
    // Whether the material's faces keep the exchange's coordinates; if so, its charts (one per mesh) get
    // them shifted into the unit square, and the returned coordinates are the exchange's own.
    bool KeepLayout(const MaterialFaces& faces, AtlasGroup& group) {
        std::vector<TextureChart> charts;
        std::vector<ChartPoint> all;
        for (const auto& [m, list] : faces.meshes) {
            TextureChart& chart = charts.emplace_back();
            chart.mesh = m, chart.material = faces.material, chart.faces = list;
            if (!ShiftIntoUnitSquare(scene.meshes[m], list, chart.corners))
                return false;
            all.insert(all.end(), chart.corners.begin(), chart.corners.end());
        }
        if (AnyOverlap(all))
            return false;
        for (TextureChart& chart : charts) {
            const std::vector<float>& from = scene.meshes[chart.mesh].uvw;
            for (int f : chart.faces)
                std::copy_n(&from[9 * static_cast<size_t>(f)], 9,
                            &atlas.uvw[chart.mesh][9 * static_cast<size_t>(f)]);
            group.charts.push_back(static_cast<int>(atlas.charts.size()));
            atlas.charts.push_back(std::move(chart));
        }
        return true;
    }

    // The surface length that the side of a kept layout spans: the texture holds textureArea of the
    // surface's area.
    static double KeptSpan(const MaterialFaces& faces) {
        return faces.textureArea > 0 ? std::sqrt(faces.surfaceArea / faces.textureArea) : 0;
    }

    // Texels per mesh unit of the texture the material carries, through the exchange's coordinates (a
    // texture repeated over the surface counts once).
    double CarriedDensity(const MaterialFaces& faces) const {
        const auto carried = options.carriedTexels.find(faces.material);
        if (carried == options.carriedTexels.end() || !(faces.surfaceArea > 0))
            return 0;
        return std::sqrt(carried->second * std::min(1.0, faces.textureArea) / faces.surfaceArea);
    }

    // Charts for the faces of every material that is not kept, turned and packed without gutters; each
    // such demand's span is its packed side.
    void LayOutAnew(const std::vector<MaterialFaces>& materials, std::vector<TextureDemand>& demands) {
        std::vector<bool> needed(scene.meshes.size(), false);
        for (size_t g = 0; g < materials.size(); ++g)
            if (!atlas.groups[g].kept)
                for (const auto& entry : materials[g].meshes)
                    needed[entry.first] = true;
        for (size_t m = 0; m < scene.meshes.size(); ++m) {
            if (!needed[m])
                continue;
            std::vector<TextureChart> charts =
                BuildMeshCharts(scene.meshes[m], static_cast<int>(m), FaceMaterials(scene, scene.meshes[m]));
            for (TextureChart& chart : charts) {
                AtlasGroup& group = atlas.groups[groupOf.at(chart.material)];
                if (group.kept)
                    continue;
                group.charts.push_back(static_cast<int>(atlas.charts.size()));
                atlas.charts.push_back(std::move(chart));
            }
        }
        sizes.assign(atlas.charts.size(), {0, 0});
        offsets.assign(atlas.charts.size(), {0, 0});
        for (size_t g = 0; g < atlas.groups.size(); ++g) {
            if (atlas.groups[g].kept)
                continue;
            for (int c : atlas.groups[g].charts)
                sizes[c] = OrientChart(atlas.charts[c]);
            demands[g].span = PackGroup(atlas.groups[g], sizes, 0, offsets);
        }
    }

    // Packs the new charts of each group with gutters at its texture size and gives their faces the
    // coordinates of their place.
    void PlaceNewCharts(const std::vector<TextureDemand>& demands) {
        for (size_t g = 0; g < atlas.groups.size(); ++g) {
            const AtlasGroup& group = atlas.groups[g];
            if (group.kept || group.charts.empty())
                continue;
            double side = PackWithGutters(group, sizes, demands[g].span, offsets);
            if (!(side > 0))
                side = 1;
            for (int c : group.charts) {
                TextureChart& chart = atlas.charts[c];
                for (size_t i = 0; i < chart.faces.size(); ++i)
                    for (int k = 0; k < 3; ++k) {
                        ChartPoint& p = chart.corners[3 * i + k];
                        p = {(p.x + offsets[c].x) / side, (p.y + offsets[c].y) / side};
                        float* uvw = &atlas.uvw[chart.mesh][9 * static_cast<size_t>(chart.faces[i]) + 3 * k];
                        uvw[0] = static_cast<float>(p.x);
                        uvw[1] = static_cast<float>(p.y);
                        uvw[2] = 0;
                    }
            }
        }
    }

    const ExchangeScene& scene;
    const AtlasOptions& options;
    SceneAtlas atlas;
    std::unordered_map<uint64_t, size_t> groupOf; // material key to its place in atlas.groups
    std::vector<ChartPoint> sizes, offsets;       // per chart: its turned rectangle and its place
};

} // namespace

SceneAtlas UnwrapScene(const ExchangeScene& scene, const AtlasOptions& options) {
    return AtlasBuilder(scene, options).Build();
}

const AtlasGroup* FindGroup(const SceneAtlas& atlas, uint64_t material) {
    for (const AtlasGroup& group : atlas.groups)
        if (group.material == material)
            return &group;
    return nullptr;
}
