#pragma once

#include <cstddef>
#include <vector>

// The side of each material's texture: what its layout holds at the exchange's texel density, a power of
// two from smallestTextureSize to largestTextureSize, all textures together within a budget of bytes.

const int smallestTextureSize = 64;
const int largestTextureSize = 4096;
const int bytesPerTexel = 3; // RGB, as the painter writes them

struct TextureDemand {
    double span = 0;     // the length on the surface, in mesh units, that the texture's side spans
    bool counted = true; // whether the texture is written (and so counts against the budget)
};

struct TextureSizes {
    double density = 0;     // texels per mesh unit, after the budget
    std::vector<int> sides; // per demand, in texels
    size_t bytes = 0;       // of the counted textures
};

// Each texture the smallest power of two that gives span * density texels, within the limits; while the
// counted textures take more than budgetBytes, the density is lowered for all alike (down to textures of
// the smallest size, which may still exceed a budget too small for that many textures).
TextureSizes SizeTextures(const std::vector<TextureDemand>& demands, double density, size_t budgetBytes);
