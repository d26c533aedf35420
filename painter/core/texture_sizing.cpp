/*
 * Gives each texture the power-of-two side its span needs at one shared density, then retries at
 * 0.9 times that density until the counted textures fit the budget or none can shrink further;
 * each round rebuilds the sizes from scratch.
 */
#include "painter/core/texture_sizing.h"

namespace {

// Each round of lowering takes the density down by this factor: about a fifth of the texels.
const double densityStep = 0.9;

// Doubles up from 64, capped at 4096: 300 texels goes 64, 128, 256, 512, so the side is 512.
int PowerOfTwoAtLeast(double texels) {
    int side = smallestTextureSize;
    while (side < largestTextureSize && side < texels)
        side *= 2;
    return side;
}

void SizeAt(const std::vector<TextureDemand>& demands, double density, TextureSizes& sizes) {
    sizes.density = density;
    sizes.sides.clear();
    sizes.bytes = 0;
    for (const TextureDemand& demand : demands) {
        const int side = PowerOfTwoAtLeast(demand.span * density);
        sizes.sides.push_back(side);
        if (demand.counted)
            sizes.bytes += static_cast<size_t>(side) * side * bytesPerTexel;
    }
}

bool AllSmallest(const TextureSizes& sizes) {
    for (int side : sizes.sides)
        if (side > smallestTextureSize)
            return false;
    return true;
}

} // namespace

TextureSizes SizeTextures(const std::vector<TextureDemand>& demands, double density, size_t budgetBytes) {
    TextureSizes sizes;
    SizeAt(demands, density, sizes);
    // Stops once every side is 64, since a lower density cannot shrink them further.
    while (sizes.bytes > budgetBytes && !AllSmallest(sizes))
        SizeAt(demands, sizes.density * densityStep, sizes);
    return sizes;
}
