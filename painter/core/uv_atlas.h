#pragma once

#include "painter/core/exchange_scene.h"
#include "painter/core/texture_charts.h"
#include "painter/core/texture_sizing.h"

#include <cstdint>
#include <map>
#include <vector>

// The painter's layout of an exchange: one texture per material over [0,1]^2. A material whose faces all
// carry a usable layout (user_layout.h) keeps it: its faces return the coordinates the exchange gave.
// The faces of every other material are laid out anew in texture charts (texture_charts.h), packed into
// the material's square with gutters between them. Each texture is sized to what it holds at one texel
// density for the whole exchange (texture_sizing.h). Faces without a material of the exchange are laid
// out the same way into a square that no texture shows.

// The size chosen by the scene gives at least this many texels to an edge of median length, or the
// density of the densest texture the materials already carry, whichever is higher.
const double texelsPerMedianEdge = 4;
// Free texels around every new chart: twice this between two charts.
const double gutterTexels = 2;

struct AtlasOptions {
    int textureSize = 0; // every texture's side in texels; 0: each sized to what it holds
    size_t budgetBytes = static_cast<size_t>(64) << 20;
    bool unwrapAll = false; // lay out every material anew, also where the layout is usable
    // The texels (width times height) of the texture that a material already carries, by material key.
    std::map<uint64_t, double> carriedTexels;
};

struct AtlasGroup {
    uint64_t material = 0;   // key of the material whose texture it is, 0 for faces without one
    std::vector<int> charts; // indices in SceneAtlas::charts
    bool kept = false;       // the faces keep the exchange's coordinates
    int textureSize = 0;     // side of the texture in texels
};

struct SceneAtlas {
    double density = 0; // texels per mesh unit, the same in every texture (up to its power of two)
    std::vector<TextureChart> charts;    // corners in the coordinates of their group's texture
    std::vector<AtlasGroup> groups;      // in order of first use
    std::vector<std::vector<float>> uvw; // per mesh: u, v, w of the corners a, b, c of every face
    size_t textureBytes = 0;             // of the textures of materials, at bytesPerTexel
};

SceneAtlas UnwrapScene(const ExchangeScene& scene, const AtlasOptions& options);

// The group of a material, or null when no face uses it.
const AtlasGroup* FindGroup(const SceneAtlas& atlas, uint64_t material);
