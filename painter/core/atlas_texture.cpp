#include "painter/core/atlas_texture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const double checkerTexels = 16;  // side of a checkerboard square
const double checkerLight = 0.3;  // how far a light square goes towards white
const double strokeWidth = 0.035; // half the stroke's width, as a share of the mesh's half diagonal
const int progressSteps = 24;     // calls of the progress function per texture

// The planes through a mesh's centre along which the strokes run, as their normals: two diagonals, so
// that every mesh but one flat along both shows at least one.
const double strokeNormals[2][3] = {{0.57735, 0.57735, 0.57735}, {0.66667, -0.66667, 0.33333}};

Rgb Mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb Grey(double level) {
    return {level, level, level};
}

double Clamp01(double value) {
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

// Where a mesh's strokes run: its bounding box's centre and half diagonal.
struct StrokeFrame {
    double centre[3] = {0, 0, 0};
    double radius = 0;
};

StrokeFrame FrameOf(const ExchangeMesh& mesh) {
    StrokeFrame frame;
    if (mesh.vertices.empty())
        return frame;
    double low[3], high[3];
    for (int axis = 0; axis < 3; ++axis)
        low[axis] = high[axis] = mesh.vertices[axis];
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        low[i % 3] = std::min(low[i % 3], double(mesh.vertices[i]));
        high[i % 3] = std::max(high[i % 3], double(mesh.vertices[i]));
    }
    double squared = 0;
    for (int axis = 0; axis < 3; ++axis) {
        frame.centre[axis] = (low[axis] + high[axis]) / 2;
        squared += (high[axis] - low[axis]) * (high[axis] - low[axis]) / 4;
    }
    frame.radius = std::sqrt(squared);
    return frame;
}

// What one texel of a face is, before the kind of map decides its colour.
struct Texel {
    Rgb carried;      // the material's colour or texture there
    double stroke;    // how much of the texel the stroke covers, 0 to 1
    bool lightSquare; // checkerboard of the texture's texels
    double u, v;      // in texels
};

class Painter {
  public:
    Painter(const ExchangeScene& scene, const AtlasGroup& group, const MaterialLook& look, MapKind kind,
            PaintedMark mark)
        : scene(scene), look(look), kind(kind), mark(mark), size(group.textureSize),
          strokeColour(StrokeColour(look.colour)) {
        image.size = size;
        image.pixels.resize(static_cast<size_t>(size) * size * 3);
        painted.assign(static_cast<size_t>(size) * size, 0);
        Fill(kind == MapKind::Diffuse && group.kept && look.texture);
    }

    void PaintFace(const TextureChart& chart, size_t face) {
        const ExchangeMesh& mesh = scene.meshes[chart.mesh];
        const ExchangeFace& f = mesh.faces[chart.faces[face]];
        ChartPoint p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = {chart.corners[3 * face + k].x * size, chart.corners[3 * face + k].y * size};
        double area2 = SignedArea2(p[0], p[1], p[2]);
        if (area2 == 0 || !std::isfinite(area2))
            return;
        const double orientation = area2 > 0 ? 1 : -1;
        area2 = std::fabs(area2);

        const uint32_t vertices = static_cast<uint32_t>(mesh.VertexCount());
        const bool placed = f.a < vertices && f.b < vertices && f.c < vertices;
        const float* corner3d[3] = {};
        if (placed)
            for (int k = 0; k < 3; ++k)
                corner3d[k] = &mesh.vertices[3 * static_cast<size_t>(k == 0 ? f.a : k == 1 ? f.b : f.c)];
        const float* old = mesh.uvw.empty() ? nullptr : &mesh.uvw[9 * static_cast<size_t>(chart.faces[face])];
        const StrokeFrame& frame = Frame(chart.mesh);
        // Surface length of a texel here, and texels of the carried texture that one of ours covers.
        const double texelLength = std::sqrt(2 * SurfaceAreaOf(corner3d) / area2);
        double footprint = 1;
        if (look.texture && old) {
            const double oldArea2 = std::fabs((old[3] - old[0]) * double(old[7] - old[1]) -
                                              (old[4] - old[1]) * double(old[6] - old[0]));
            footprint = std::sqrt(oldArea2 * look.texture->Width() * look.texture->Height() / area2);
        }

        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].x, p[1].x, p[2].x}))));
        const int x1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({p[0].x, p[1].x, p[2].x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({p[0].y, p[1].y, p[2].y}))));
        const int y1 = std::min(size - 1, static_cast<int>(std::ceil(std::max({p[0].y, p[1].y, p[2].y}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const ChartPoint centre{x + 0.5, y + 0.5};
                double weight[3];
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    weight[k] = orientation * SignedArea2(p[(k + 1) % 3], p[(k + 2) % 3], centre) / area2;
                    inside = inside && weight[k] >= 0;
                }
                if (!inside)
                    continue;
                Texel texel{look.colour, 0, false, centre.x, centre.y};
                if (look.texture && old)
                    texel.carried = look.texture->Sample(
                        weight[0] * old[0] + weight[1] * old[3] + weight[2] * old[6],
                        weight[0] * old[1] + weight[1] * old[4] + weight[2] * old[7], footprint);
                if (placed && frame.radius > 0)
                    texel.stroke = StrokeCoverage(frame, corner3d, weight, texelLength);
                texel.lightSquare = (static_cast<long>(std::floor(centre.x / checkerTexels)) +
                                     static_cast<long>(std::floor(centre.y / checkerTexels))) %
                                        2 ==
                                    0;
                Set(x, y, Shade(texel));
                painted[Index(x, y)] = 1;
            }
    }

    // Runs the painted colours on into the texels next to them that no face covers, one texel a pass.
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

    TextureImage image;

  private:
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * size + x; }
    // Texel (x, y) counts y up from v = 0; image rows run from the top.
    size_t Row(int x, int y) const { return static_cast<size_t>(size - 1 - y) * size + x; }

    void Set(int x, int y, Rgb c) {
        unsigned char* texel = &image.pixels[3 * Row(x, y)];
        texel[0] = static_cast<unsigned char>(std::lround(Clamp01(c.r) * 255));
        texel[1] = static_cast<unsigned char>(std::lround(Clamp01(c.g) * 255));
        texel[2] = static_cast<unsigned char>(std::lround(Clamp01(c.b) * 255));
    }

    // The canvas before any face: the carried texture where the layout is kept, else the colour that
    // free texels of the kind show (the material's colour for the diffuse map).
    void Fill(bool carried) {
        Rgb free = look.colour;
        if (kind == MapKind::Specular || kind == MapKind::SelfIllumination)
            free = Grey(0);
        else if (kind == MapKind::Bump)
            free = Grey(0.5);
        else if (kind == MapKind::Opacity)
            free = Grey(1);
        const double footprint =
            carried ? std::sqrt(double(look.texture->Width()) * look.texture->Height()) / size : 1;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                Set(x, y,
                    carried ? look.texture->Sample((x + 0.5) / size, (y + 0.5) / size, footprint) : free);
    }

    Rgb Shade(const Texel& t) const {
        switch (kind) {
        case MapKind::Diffuse:
            if (mark == PaintedMark::Stroke)
                return Mix(t.carried, strokeColour, t.stroke);
            if (mark == PaintedMark::Checker && t.lightSquare)
                return Mix(t.carried, Grey(1), checkerLight);
            return t.carried;
        case MapKind::Specular: // shiny light squares, dull dark ones
            return Grey(t.lightSquare ? 0.85 : 0.25);
        case MapKind::Bump: // ripples across the texture
            return Grey(0.5 + 0.35 * std::sin(t.u * 0.4) * std::sin(t.v * 0.4));
        case MapKind::Opacity: // opaque, with see-through dark squares
            return Grey(t.lightSquare ? 1.0 : 0.55);
        case MapKind::SelfIllumination: // the stroke glows in the material's colour
            return Mix(Grey(0), Mix(look.colour, Grey(1), 0.3), t.stroke);
        }
        return t.carried;
    }

    static double SurfaceAreaOf(const float* const* p) {
        if (!p[0])
            return 0;
        const double e[3] = {double(p[1][0]) - p[0][0], double(p[1][1]) - p[0][1], double(p[1][2]) - p[0][2]};
        const double g[3] = {double(p[2][0]) - p[0][0], double(p[2][1]) - p[0][1], double(p[2][2]) - p[0][2]};
        const double n[3] = {e[1] * g[2] - e[2] * g[1], e[2] * g[0] - e[0] * g[2], e[0] * g[1] - e[1] * g[0]};
        return 0.5 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    }

    // The share of the texel that a stroke covers: the point of the surface at the texel's centre, its
    // distance from each stroke's plane against the stroke's half width, smoothed over a texel.
    static double StrokeCoverage(const StrokeFrame& frame, const float* const* p, const double* weight,
                                 double texelLength) {
        double point[3];
        for (int axis = 0; axis < 3; ++axis)
            point[axis] =
                weight[0] * p[0][axis] + weight[1] * p[1][axis] + weight[2] * p[2][axis] - frame.centre[axis];
        const double halfWidth = strokeWidth * frame.radius;
        const double soft = std::max(texelLength, 1e-12 * frame.radius);
        double coverage = 0;
        for (const double* n : strokeNormals) {
            const double distance = std::fabs(point[0] * n[0] + point[1] * n[1] + point[2] * n[2]);
            coverage = std::max(coverage, Clamp01((halfWidth - distance) / soft + 0.5));
        }
        return coverage;
    }

    const StrokeFrame& Frame(int mesh) {
        auto found = frames.find(mesh);
        if (found == frames.end())
            found = frames.emplace(mesh, FrameOf(scene.meshes[mesh])).first;
        return found->second;
    }

    const ExchangeScene& scene;
    const MaterialLook& look;
    const MapKind kind;
    const PaintedMark mark;
    const int size;
    const Rgb strokeColour;
    std::vector<unsigned char> painted; // texels a face covers, or that colour has run into
    std::map<int, StrokeFrame> frames;  // by mesh index
};

} // namespace

Rgb StrokeColour(const Rgb& colour) {
    const Rgb orange{1.0, 0.55, 0.1}, blue{0.15, 0.45, 1.0};
    const double dr = colour.r - orange.r, dg = colour.g - orange.g, db = colour.b - orange.b;
    return dr * dr + dg * dg + db * db < 0.35 * 0.35 ? blue : orange;
}

TextureImage PaintTexture(const ExchangeScene& scene, const SceneAtlas& atlas, const AtlasGroup& group,
                          const MaterialLook& look, MapKind kind, PaintedMark mark,
                          const PaintingProgress& progress) {
    Painter painter(scene, group, look, kind, mark);
    const size_t charts = group.charts.size();
    for (size_t i = 0; i < charts; ++i) {
        const TextureChart& chart = atlas.charts[group.charts[i]];
        for (size_t face = 0; face < chart.faces.size(); ++face)
            painter.PaintFace(chart, face);
        if (progress && (i + 1) % std::max<size_t>(1, charts / progressSteps) == 0)
            progress(painter.image);
    }
    painter.Bleed(static_cast<int>(gutterTexels));
    if (progress)
        progress(painter.image);
    return std::move(painter.image);
}

int WritePng(const TextureImage& image, const std::string& path) {
    return stbi_write_png(path.c_str(), image.size, image.size, 3, image.pixels.data(), image.size * 3) != 0;
}
