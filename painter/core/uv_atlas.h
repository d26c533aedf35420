#pragma once

#include "painter/core/exchange_scene.h"
#include "painter/core/texture_charts.h"

#include <cstdint>
#include <vector>

// The painter's unwrap: the faces of every mesh in texture charts (texture_charts.h), the charts of each
// material packed into a texture of their own over [0,1]^2, with gutters between them. All textures
// have one size and one scale, so a texel covers the same surface everywhere in the exchange. Faces
// without a material of the exchange are packed the same way into a square that no texture shows.

// Texture sizes the painter makes, in texels.
const int smallestTextureSize = 256;
const int largestTextureSize = 4096;
// The size chosen by the scene gives at least this many texels to an edge of median length.
const double texelsPerMedianEdge = 4;
// Free texels around every chart: twice this between two charts.
const double gutterTexels = 2;

struct AtlasGroup {
    uint64_t material = 0;   // key of the material whose texture it is, 0 for faces without one
    std::vector<int> charts; // indices in SceneAtlas::charts
};

struct SceneAtlas {
    int textureSize = 0; // side of every texture in texels
    double side = 1;     // the length in mesh units that a texture's side spans
    double medianEdge = 0;
    std::vector<TextureChart> charts;    // corners in texture coordinates
    std::vector<AtlasGroup> groups;      // in order of first use
    std::vector<std::vector<float>> uvw; // per mesh: u, v, w (0) of the corners a, b, c of every face
};

// textureSize 0 lets the scene choose: the smallest power of two from smallestTextureSize that gives
// texelsPerMedianEdge, at most largestTextureSize. Any other value is used as it is.
SceneAtlas UnwrapScene(const ExchangeScene& scene, int textureSize);

// The group of a material, or null when no face uses it.
const AtlasGroup* FindGroup(const SceneAtlas& atlas, uint64_t material);
