// The rasterizer (rasterizer.h).
#include "rasterizer.h"

#include <algorithm>
#include <cmath>

namespace {

// Twice the signed area of (a, b, p): positive on one side of the line a-b, negative on the other.
float Edge(const ScreenVertex& a, const ScreenVertex& b, float px, float py) {
    return (a.y - b.y) * px + (b.x - a.x) * py + (a.x * b.y - a.y * b.x);
}

// A texture coordinate within its tile of the repeating texture: 0..1, where a whole number above
// 0 is the top of its tile (1 is the texture's top or right edge, not the next tile's start); 0 for
// what is not a number.
float InTile(float t) {
    if (!std::isfinite(t))
        return 0.0f;
    float inTile = t - std::floor(t);
    return inTile == 0.0f && t > 0.0f ? 1.0f : inTile;
}

// The texel column or row i, held to the texture: within one tile, filtering does not reach across
// an edge to the other side of the texture, which a face lying along that edge would show mixed in.
int EdgeTexel(float i, int n) {
    return int(std::clamp(i, 0.0f, float(n - 1)));
}

} // namespace

BYTE ColourByte(float value) {
    return value > 0.0f ? BYTE(std::min(value, 1.0f) * 255.0f + 0.5f) : 0; // 0 for NaN as well
}

Color SampleBilinear(const Texture& texture, float u, float v) {
    float fx = InTile(u) * texture.width - 0.5f;
    float fy = (1.0f - InTile(v)) * texture.height - 0.5f;
    float x0f = std::floor(fx), y0f = std::floor(fy);
    float tx = fx - x0f, ty = fy - y0f;
    int x0 = EdgeTexel(x0f, texture.width), x1 = EdgeTexel(x0f + 1.0f, texture.width);
    int y0 = EdgeTexel(y0f, texture.height), y1 = EdgeTexel(y0f + 1.0f, texture.height);
    const BYTE* t = texture.texels.data();
    auto at = [&](int x, int y) { return t + (size_t(y) * texture.width + x) * 3; };
    const BYTE *a = at(x0, y0), *b = at(x1, y0), *c = at(x0, y1), *d = at(x1, y1);
    const float scale = 1.0f / 255.0f;
    float w[4] = {(1 - tx) * (1 - ty) * scale, tx * (1 - ty) * scale, (1 - tx) * ty * scale, tx * ty * scale};
    return Color(a[0] * w[0] + b[0] * w[1] + c[0] * w[2] + d[0] * w[3],
                 a[1] * w[0] + b[1] * w[1] + c[1] * w[2] + d[1] * w[3],
                 a[2] * w[0] + b[2] * w[1] + c[2] * w[2] + d[2] * w[3]);
}

void DrawTriangle(RenderFrame::Data& frame, const ScreenVertex (&corners)[3], const Surface& surface,
                  bool textured, int nodeIndex) {
    const ScreenVertex& v0 = corners[0];
    const ScreenVertex* v1 = &corners[1];
    const ScreenVertex* v2 = &corners[2];
    float area = Edge(v0, *v1, v2->x, v2->y);
    if (area < 0.0f) {
        std::swap(v1, v2);
        area = -area;
    }
    if (!(area > 1e-12f))
        return;
    // The pixels whose centres the triangle's bounds hold.
    int minX = std::max(0, int(std::ceil(std::min(v0.x, std::min(v1->x, v2->x)) - 0.5f)));
    int maxX = std::min(frame.width - 1, int(std::floor(std::max(v0.x, std::max(v1->x, v2->x)) - 0.5f)));
    int minY = std::max(0, int(std::ceil(std::min(v0.y, std::min(v1->y, v2->y)) - 0.5f)));
    int maxY = std::min(frame.height - 1, int(std::floor(std::max(v0.y, std::max(v1->y, v2->y)) - 0.5f)));
    if (minX > maxX || minY > maxY)
        return;

    const ScreenVertex* v[3] = {&v0, v1, v2};
    // Values that vary linearly on the screen: depth, q, and u, v, light divided by w.
    float depth[3], q[3], uq[3], vq[3], rq[3], gq[3], bq[3];
    for (int i = 0; i < 3; ++i) {
        depth[i] = v[i]->depth;
        q[i] = v[i]->q;
        uq[i] = v[i]->u * q[i];
        vq[i] = v[i]->v * q[i];
        rq[i] = v[i]->light.r * q[i];
        gq[i] = v[i]->light.g * q[i];
        bq[i] = v[i]->light.b * q[i];
    }
    const float invArea = 1.0f / area;
    const bool sampled = textured && surface.texture && !surface.missingTexture;
    // Steps of the edge functions along x.
    const float step0 = v1->y - v2->y, step1 = v2->y - v0.y, step2 = v0.y - v1->y;

    for (int y = minY; y <= maxY; ++y) {
        float py = y + 0.5f, px = minX + 0.5f;
        float w0 = Edge(*v1, *v2, px, py), w1 = Edge(*v2, v0, px, py), w2 = Edge(v0, *v1, px, py);
        size_t index = size_t(y) * frame.width + minX;
        for (int x = minX; x <= maxX; ++x, ++index, w0 += step0, w1 += step1, w2 += step2) {
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
                continue;
            float l0 = w0 * invArea, l1 = w1 * invArea, l2 = w2 * invArea;
            float z = l0 * depth[0] + l1 * depth[1] + l2 * depth[2];
            if (!(z > frame.depth[index]))
                continue;
            frame.depth[index] = z;
            frame.nodeIndex[index] = nodeIndex;
            BYTE* out = &frame.rgb[index * 3];
            if (surface.missingTexture) {
                out[0] = 255, out[1] = 0, out[2] = 255;
                continue;
            }
            float w = 1.0f / (l0 * q[0] + l1 * q[1] + l2 * q[2]);
            Color base = surface.diffuse;
            if (sampled) {
                Color texel = SampleBilinear(*surface.texture, (l0 * uq[0] + l1 * uq[1] + l2 * uq[2]) * w,
                                             (l0 * vq[0] + l1 * vq[1] + l2 * vq[2]) * w);
                float a = surface.amount;
                base = Color(base.r + (texel.r - base.r) * a, base.g + (texel.g - base.g) * a,
                             base.b + (texel.b - base.b) * a);
            }
            out[0] = ColourByte(base.r * (l0 * rq[0] + l1 * rq[1] + l2 * rq[2]) * w);
            out[1] = ColourByte(base.g * (l0 * gq[0] + l1 * gq[1] + l2 * gq[2]) * w);
            out[2] = ColourByte(base.b * (l0 * bq[0] + l1 * bq[1] + l2 * bq[2]) * w);
        }
    }
}
