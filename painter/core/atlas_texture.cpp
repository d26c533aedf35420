#include "painter/core/atlas_texture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <cmath>
#include <vector>

namespace {

const int minimumSize = 256;
const int maximumSize = 4096;
const int pixelsPerCell = 32;
const int checkerSquares = 4; // per cell side
const unsigned char unusedGrey = 48;

struct Colour {
    double r, g, b;
};

// Neighbouring meshes get clearly different hues: the golden ratio spreads them around the circle.
Colour MeshColour(int mesh) {
    const double hue = std::fmod(0.1 + mesh * 0.618033988749895, 1.0) * 6;
    const double saturation = 0.65, value = 0.95;
    const int sector = static_cast<int>(hue);
    const double f = hue - sector;
    const double p = value * (1 - saturation), q = value * (1 - saturation * f),
                 t = value * (1 - saturation * (1 - f));
    switch (sector) {
    case 0:
        return {value, t, p};
    case 1:
        return {q, value, p};
    case 2:
        return {p, value, t};
    case 3:
        return {p, q, value};
    case 4:
        return {t, p, value};
    default:
        return {value, p, q};
    }
}

// 1 when (u, v) lies inside or on the triangle of three corners given as u, v, w.
int InsideFace(const float* uvw, double u, double v) {
    int positive = 0, negative = 0;
    for (int k = 0; k < 3; ++k) {
        const float* a = uvw + 3 * k;
        const float* b = uvw + 3 * ((k + 1) % 3);
        const double side = (b[0] - a[0]) * (v - a[1]) - (b[1] - a[1]) * (u - a[0]);
        positive += side > 0;
        negative += side < 0;
    }
    return positive == 0 || negative == 0;
}

} // namespace

int AtlasTextureSize(const SceneAtlas& atlas) {
    int size = minimumSize;
    while (size < maximumSize && size < atlas.columns * pixelsPerCell)
        size *= 2;
    return size;
}

int PaintAtlasTexture(const SceneAtlas& atlas, const std::string& pngPath) {
    const int size = AtlasTextureSize(atlas);
    std::vector<unsigned char> pixels(static_cast<size_t>(size) * size * 3, unusedGrey);
    for (int y = 0; y < size; ++y) {
        // Image rows run from the top, v from the bottom.
        const double v = 1 - (y + 0.5) / size;
        const int row = static_cast<int>(v * atlas.columns);
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size;
            const int column = static_cast<int>(u * atlas.columns);
            const size_t cellIndex = static_cast<size_t>(row) * atlas.columns + column;
            if (cellIndex >= atlas.cells.size())
                continue;
            const AtlasCell& cell = atlas.cells[cellIndex];
            const float* face = &atlas.uvw[cell.mesh][9 * static_cast<size_t>(cell.face)];
            const int squareU = static_cast<int>((u * atlas.columns - column) * checkerSquares);
            const int squareV = static_cast<int>((v * atlas.columns - row) * checkerSquares);
            const double shade = !InsideFace(face, u, v) ? 0.45 : (squareU + squareV) % 2 ? 0.75 : 1.0;
            const Colour colour = MeshColour(cell.mesh);
            unsigned char* pixel = &pixels[(static_cast<size_t>(y) * size + x) * 3];
            pixel[0] = static_cast<unsigned char>(std::lround(colour.r * shade * 255));
            pixel[1] = static_cast<unsigned char>(std::lround(colour.g * shade * 255));
            pixel[2] = static_cast<unsigned char>(std::lround(colour.b * shade * 255));
        }
    }
    return stbi_write_png(pngPath.c_str(), size, size, 3, pixels.data(), size * 3) != 0;
}
