#include "painter/core/atlas_texture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>

namespace {

const double checkerTexels = 16; // side of a checkerboard square
const int progressSteps = 24;    // calls of the progress function per texture

struct Colour {
    double r, g, b;
};

Colour operator*(Colour c, double s) {
    return {c.r * s, c.g * s, c.b * s};
}
Colour Mix(Colour a, Colour b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// What one texel of a face looks like, before the kind of map decides its colour.
struct Texel {
    double chartShade; // per chart, 0.85 to 1.15
    bool lightSquare;  // checkerboard
    double outline;    // 1 on the chart's outline, fading over a texel
    double innerEdge;  // 1 on an edge inside the chart
    double u, v;       // in texels
};

Colour Shade(MapKind kind, Colour base, const Texel& t) {
    const Colour white{1, 1, 1}, black{0, 0, 0};
    switch (kind) {
    case MapKind::Diffuse: {
        Colour c = base * (t.chartShade * (t.lightSquare ? 1.0 : 0.82));
        c = Mix(c, white, 0.25 * t.innerEdge);
        return Mix(c, black, 0.7 * t.outline);
    }
    case MapKind::Specular: // shiny light squares, dull dark ones, no shine on the outline
        return Mix(white * (t.lightSquare ? 0.85 : 0.25), black, t.outline);
    case MapKind::Bump: { // ripples across the chart, a groove along its outline
        const double ripple = 0.5 + 0.35 * std::sin(t.u * 0.4) * std::sin(t.v * 0.4);
        return Mix(white * ripple, black, t.outline);
    }
    case MapKind::Opacity: // opaque, with see-through dark squares
        return white * (t.lightSquare ? 1.0 : 0.55);
    case MapKind::SelfIllumination: // the outline glows in the material's colour
        return Mix(black, Mix(base, white, 0.3), std::max(t.outline, 0.4 * t.innerEdge));
    }
    return base;
}

double Clamp01(double value) {
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

class Painter {
  public:
    Painter(const SceneAtlas& atlas, Colour base, MapKind kind)
        : atlas(atlas), base(base), kind(kind), size(atlas.textureSize) {
        image.size = size;
        image.pixels.assign(static_cast<size_t>(size) * size * 3, 0);
        painted.assign(static_cast<size_t>(size) * size, 0);
    }

    void PaintFace(int chartIndex, const TextureChart& chart, size_t face) {
        ChartPoint p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = {chart.corners[3 * face + k].x * size, chart.corners[3 * face + k].y * size};
        const double area2 = SignedArea2(p[0], p[1], p[2]);
        if (!(area2 > 0))
            return;
        double edgeLength[3];
        for (int k = 0; k < 3; ++k)
            edgeLength[k] = std::hypot(p[(k + 1) % 3].x - p[k].x, p[(k + 1) % 3].y - p[k].y);
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        Texel texel{0.85 + 0.3 * ((chartIndex * 2654435761u) % 1000) / 1000.0, false, 0, 0, 0, 0};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const ChartPoint centre{x + 0.5, y + 0.5};
                double distance[3];
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    distance[k] = SignedArea2(p[k], p[(k + 1) % 3], centre) / edgeLength[k];
                    inside = inside && distance[k] >= 0;
                }
                if (!inside)
                    continue;
                texel.outline = texel.innerEdge = 0;
                for (int k = 0; k < 3; ++k) {
                    const double line = Clamp01(1.5 - distance[k]);
                    if (chart.outline[face] & (1 << k))
                        texel.outline = std::max(texel.outline, line);
                    else
                        texel.innerEdge = std::max(texel.innerEdge, line * 0.5);
                }
                texel.u = centre.x, texel.v = centre.y;
                texel.lightSquare = (static_cast<long>(std::floor(centre.x / checkerTexels)) +
                                     static_cast<long>(std::floor(centre.y / checkerTexels))) %
                                        2 ==
                                    0;
                Set(x, y, Shade(kind, base, texel));
            }
    }

    // Runs the painted colours on into the free texels next to them, one texel a pass.
    void Bleed(int passes) {
        for (int pass = 0; pass < passes; ++pass) {
            std::vector<unsigned char> before = painted;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x) {
                    if (before[Index(x, y)])
                        continue;
                    for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= size || ny >= size || !before[Index(nx, ny)])
                            continue;
                        std::copy_n(&image.pixels[3 * Row(nx, ny)], 3, &image.pixels[3 * Row(x, y)]);
                        painted[Index(x, y)] = 1;
                        break;
                    }
                }
        }
    }

    // The free texels: the material's colour, dimmed (a map of another kind: its neutral value).
    void FillFree() {
        Colour free = base * 0.35;
        if (kind == MapKind::Specular || kind == MapKind::SelfIllumination)
            free = {0, 0, 0};
        else if (kind == MapKind::Bump)
            free = {0.5, 0.5, 0.5};
        else if (kind == MapKind::Opacity)
            free = {1, 1, 1};
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (!painted[Index(x, y)])
                    Set(x, y, free);
    }

    TextureImage image;

  private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * size + x; }
    // Texel (x, y) counts y up from v = 0; image rows run from the top.
    size_t Row(int x, int y) const { return static_cast<size_t>(size - 1 - y) * size + x; }

    void Set(int x, int y, Colour c) {
        unsigned char* texel = &image.pixels[3 * Row(x, y)];
        texel[0] = static_cast<unsigned char>(std::lround(Clamp01(c.r) * 255));
        texel[1] = static_cast<unsigned char>(std::lround(Clamp01(c.g) * 255));
        texel[2] = static_cast<unsigned char>(std::lround(Clamp01(c.b) * 255));
        painted[Index(x, y)] = 1;
    }

    const SceneAtlas& atlas;
    const Colour base;
    const MapKind kind;
    const int size;
    std::vector<unsigned char> painted;
};

} // namespace

TextureImage PaintTexture(const SceneAtlas& atlas, const AtlasGroup* group, const float colour[3],
                          MapKind kind, const PaintingProgress& progress) {
    Painter painter(atlas, {Clamp01(colour[0]), Clamp01(colour[1]), Clamp01(colour[2])}, kind);
    const size_t charts = group ? group->charts.size() : 0;
    for (size_t i = 0; i < charts; ++i) {
        const int c = group->charts[i];
        for (size_t face = 0; face < atlas.charts[c].faces.size(); ++face)
            painter.PaintFace(c, atlas.charts[c], face);
        if (progress && (i + 1) % std::max<size_t>(1, charts / progressSteps) == 0)
            progress(painter.image);
    }
    painter.Bleed(static_cast<int>(gutterTexels));
    painter.FillFree();
    if (progress)
        progress(painter.image);
    return std::move(painter.image);
}

int WritePng(const TextureImage& image, const std::string& path) {
    return stbi_write_png(path.c_str(), image.size, image.size, 3, image.pixels.data(), image.size * 3) != 0;
}
