#include "painter/core/uv_atlas.h"

#include "painter/core/chart_packing.h"

#include <algorithm>
#include <cmath>

namespace {

double MedianEdge(const std::vector<TextureChart>& charts) {
    std::vector<double> edges;
    for (const TextureChart& chart : charts)
        for (size_t i = 0; i < chart.corners.size(); ++i) {
            const ChartPoint& a = chart.corners[i];
            const ChartPoint& b = chart.corners[i % 3 == 2 ? i - 2 : i + 1];
            // Not std::hypot: the two builds' libraries round it differently.
            edges.push_back(std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)));
        }
    if (edges.empty())
        return 1;
    std::nth_element(edges.begin(), edges.begin() + edges.size() / 2, edges.end());
    return edges[edges.size() / 2];
}

// The charts of every group packed with padding around each; returns the largest group's side and
// each chart's offset.
double PackGroups(const SceneAtlas& atlas, const std::vector<ChartPoint>& sizes, double padding,
                  std::vector<ChartPoint>& offsets) {
    double side = 0;
    offsets.assign(atlas.charts.size(), {0, 0});
    for (const AtlasGroup& group : atlas.groups) {
        std::vector<ChartPoint> groupSizes, positions;
        for (int c : group.charts)
            groupSizes.push_back(sizes[c]);
        side = std::max(side, PackRectangles(groupSizes, padding, positions));
        for (size_t i = 0; i < group.charts.size(); ++i)
            offsets[group.charts[i]] = positions[i];
    }
    return side;
}

// Packs at a texture size with gutterTexels of padding: the padding depends on the side, which depends
// on the padding, so the packing is repeated until the padding holds at least three quarters of it.
double PackWithGutters(const SceneAtlas& atlas, const std::vector<ChartPoint>& sizes, int textureSize,
                       std::vector<ChartPoint>& offsets) {
    double side = PackGroups(atlas, sizes, 0, offsets);
    for (int attempt = 0; attempt < 8; ++attempt) {
        const double padding = gutterTexels * side / textureSize;
        const double packed = PackGroups(atlas, sizes, padding, offsets);
        if (padding * textureSize / packed >= 0.75 * gutterTexels)
            return packed;
        side = packed;
    }
    return side;
}

int PowerOfTwoAtLeast(double texels) {
    int size = smallestTextureSize;
    while (size < largestTextureSize && size < texels)
        size *= 2;
    return size;
}

} // namespace

SceneAtlas UnwrapScene(const ExchangeScene& scene, int textureSize) {
    SceneAtlas atlas;
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        std::vector<TextureChart> charts =
            BuildMeshCharts(scene.meshes[m], static_cast<int>(m), FaceMaterials(scene, scene.meshes[m]));
        for (TextureChart& chart : charts) {
            auto group = std::find_if(atlas.groups.begin(), atlas.groups.end(),
                                      [&](const AtlasGroup& g) { return g.material == chart.material; });
            if (group == atlas.groups.end())
                group = atlas.groups.insert(atlas.groups.end(), AtlasGroup{chart.material, {}});
            group->charts.push_back(static_cast<int>(atlas.charts.size()));
            atlas.charts.push_back(std::move(chart));
        }
    }
    atlas.medianEdge = MedianEdge(atlas.charts);
    std::vector<ChartPoint> sizes;
    for (TextureChart& chart : atlas.charts)
        sizes.push_back(OrientChart(chart));

    std::vector<ChartPoint> offsets;
    atlas.textureSize = textureSize;
    if (textureSize <= 0) {
        const double side = PackGroups(atlas, sizes, 0, offsets);
        atlas.textureSize = PowerOfTwoAtLeast(texelsPerMedianEdge * side / atlas.medianEdge);
    }
    atlas.side = PackWithGutters(atlas, sizes, atlas.textureSize, offsets);
    // The gutters took room: a larger texture when the median edge fell short and the scene chooses.
    while (textureSize <= 0 && atlas.textureSize < largestTextureSize &&
           atlas.medianEdge * atlas.textureSize / atlas.side < texelsPerMedianEdge) {
        atlas.textureSize *= 2;
        atlas.side = PackWithGutters(atlas, sizes, atlas.textureSize, offsets);
    }
    if (!(atlas.side > 0))
        atlas.side = 1;

    atlas.uvw.resize(scene.meshes.size());
    for (size_t m = 0; m < scene.meshes.size(); ++m)
        atlas.uvw[m].assign(9 * scene.meshes[m].faces.size(), 0.0f);
    for (size_t c = 0; c < atlas.charts.size(); ++c) {
        TextureChart& chart = atlas.charts[c];
        for (size_t i = 0; i < chart.faces.size(); ++i)
            for (int k = 0; k < 3; ++k) {
                ChartPoint& p = chart.corners[3 * i + k];
                p = {(p.x + offsets[c].x) / atlas.side, (p.y + offsets[c].y) / atlas.side};
                float* uvw = &atlas.uvw[chart.mesh][9 * static_cast<size_t>(chart.faces[i]) + 3 * k];
                uvw[0] = static_cast<float>(p.x);
                uvw[1] = static_cast<float>(p.y);
            }
    }
    return atlas;
}

const AtlasGroup* FindGroup(const SceneAtlas& atlas, uint64_t material) {
    for (const AtlasGroup& group : atlas.groups)
        if (group.material == material)
            return &group;
    return nullptr;
}
