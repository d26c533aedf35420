/*
 * Reads a bitmap once through stb_image, always as 3 bytes per texel, and builds a chain of
 * levels, each half the size of the one before, by averaging blocks of texels. Sample then picks a
 * level from the footprint and blends its four nearest texels. Read must succeed before Sample
 * returns anything but black.
 */
#include "painter/core/source_texture.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>

namespace {

// C++ % keeps the dividend's sign, so -1 % 4 is -1; adding n gives 3.
int Wrap(int i, int n) {
    i %= n;
    return i < 0 ? i + n : i;
}

} // namespace

int SourceTexture::Read(const std::string& fileName) {
    levels.clear();
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(fileName.c_str(), &width, &height, &channels, 3);
    // On failure the levels stay empty, so Width and Height report 0 and Sample returns black.
    if (!data || width <= 0 || height <= 0) {
        stbi_image_free(data);
        return 0;
    }
    Level& first = levels.emplace_back();
    first.width = width, first.height = height;
    first.rgb.assign(data, data + static_cast<size_t>(width) * height * 3);
    stbi_image_free(data);
    while (levels.back().width > 1 || levels.back().height > 1) {
        const Level& from = levels.back();
        Level next;
        // An odd side rounds down: a 5-wide level gives 2 columns, each averaging sx = 2 texels.
        next.width = std::max(1, from.width / 2), next.height = std::max(1, from.height / 2);
        next.rgb.resize(static_cast<size_t>(next.width) * next.height * 3);
        const int sx = from.width / next.width, sy = from.height / next.height;
        for (int y = 0; y < next.height; ++y)
            for (int x = 0; x < next.width; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int j = 0; j < sy; ++j)
                        for (int i = 0; i < sx; ++i)
                            sum +=
                                from.rgb[(static_cast<size_t>(y * sy + j) * from.width + x * sx + i) * 3 + c];
                    next.rgb[(static_cast<size_t>(y) * next.width + x) * 3 + c] =
                        static_cast<unsigned char>((sum + sx * sy / 2) / (sx * sy));
                }
        levels.push_back(std::move(next));
    }
    return 1;
}

Rgb SourceTexture::Sample(double u, double v, double footprint) const {
    if (levels.empty())
        return {};
    size_t index = 0;
    // Each halving of footprint moves one level down: a footprint of 5 goes 2.5, then 1.25, and
    // stops at level 2.
    while (index + 1 < levels.size() && footprint >= 2) {
        footprint /= 2;
        ++index;
    }
    const Level& level = levels[index];
    // Subtracting 0.5 puts texel centres on whole numbers; v is flipped because rows are stored
    // from the top.
    const double fx = (u - std::floor(u)) * level.width - 0.5;
    const double fy = (1 - (v - std::floor(v))) * level.height - 0.5;
    const double x0f = std::floor(fx), y0f = std::floor(fy);
    const double tx = fx - x0f, ty = fy - y0f;
    // Wrapping makes the right neighbour of the last column the first one.
    const int x0 = Wrap(static_cast<int>(x0f), level.width),
              x1 = Wrap(static_cast<int>(x0f) + 1, level.width);
    const int y0 = Wrap(static_cast<int>(y0f), level.height),
              y1 = Wrap(static_cast<int>(y0f) + 1, level.height);
    auto at = [&](int x, int y, int c) {
        return level.rgb[(static_cast<size_t>(y) * level.width + x) * 3 + c] / 255.0;
    };
    double out[3];
    for (int c = 0; c < 3; ++c) {
        const double top = at(x0, y0, c) + (at(x1, y0, c) - at(x0, y0, c)) * tx;
        const double bottom = at(x0, y1, c) + (at(x1, y1, c) - at(x0, y1, c)) * tx;
        out[c] = top + (bottom - top) * ty;
    }
    return {out[0], out[1], out[2]};
}
