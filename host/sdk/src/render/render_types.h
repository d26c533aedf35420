// What the renderer's parts hand each other: the view, the lights, the surfaces and the frame.
#pragma once

#include "host_render.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

inline float Dot(const Point3& a, const Point3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Point3 Cross(const Point3& a, const Point3& b) {
    return Point3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Length(const Point3& p) {
    return std::sqrt(Dot(p, p));
}
// p at unit length; p itself when it has none. Scaled by its largest component first, so that the
// squares of a long vector (a face reaching far out) do not overflow.
inline Point3 Normalized(const Point3& p) {
    float largest = std::max(std::fabs(p.x), std::max(std::fabs(p.y), std::fabs(p.z)));
    if (!(largest > 0.0f) || !std::isfinite(largest))
        return p;
    Point3 q(p.x / largest, p.y / largest, p.z / largest);
    return q * (1.0f / Length(q));
}

// How view space (the eye at the origin looking down -z, y up) maps to the screen.
struct RenderView {
    Matrix3 worldToView;
    bool perspective = true;
    float fov = 0.785398f;     // horizontal, radians (perspective)
    float orthoWidth = 100.0f; // world units across the frame (orthographic)
};

struct RenderLight {
    bool directional = false;
    bool spot = false;
    Point3 position;
    Point3 direction; // unit, the way the light travels (directional and spot lights)
    Color color;      // colour times multiplier
    float cosHotspot = 1.0f;
    float cosFalloff = 1.0f;
};

// A decoded texture: RGB bytes, rows from the top.
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<BYTE> texels;
};

// What a face is painted with: its diffuse colour, and a diffuse bitmap mixed in by amount. A bitmap
// that cannot be read paints the face magenta, unlit.
struct Surface {
    Color diffuse = Color(0.6f, 0.6f, 0.6f);
    const Texture* texture = nullptr;
    float amount = 1.0f;
    bool missingTexture = false;
};

struct RenderFrame::Data {
    int width = 0;
    int height = 0;
    std::vector<BYTE> rgb;
    std::vector<float> depth;   // larger is nearer; -infinity where nothing was drawn
    std::vector<int> nodeIndex; // into nodes, -1 where nothing was drawn
    std::vector<INode*> nodes;
    void Reset(int w, int h, const Color& background);
};

// Bitmaps by file name, each decoded once and kept from render to render while the file stays as it
// was (same size and time of writing), at the largest level (halving the side, texels averaged) that is
// no larger than the renders need: a side of at most the smallest power of two that spans the frame.
class TextureCache {
  public:
    // Starts a render of a frame whose larger side is frameSide pixels.
    void BeginRender(int frameSide);
    // The texture of a bitmap file, or null when it cannot be read.
    const Texture* Find(const std::string& fileName);
    // Forgets the files that the render now ended did not use.
    void EndRender();
    // The bytes of texels held.
    size_t Bytes() const;

  private:
    struct Entry {
        std::string stamp; // the file's size and time of writing when it was read
        bool readable = false;
        int limit = 0;     // the largest side it was reduced to fit
        bool used = false; // by the render under way
        Texture texture;
    };
    std::map<std::string, Entry> entries;
    int largestSide = 0;
};

// The cache that every render of this process shares.
TextureCache& SharedTextures();
