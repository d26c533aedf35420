// Texture layout pictures (uv_layout.h).
#include "uv_layout.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace {

// Builds pictures of a texture layout and finds its overlapping faces by rasterising each face
// into a 1024 x 1024 grid of the unit square, wrapping coordinates outside it into that square.
// Coverage counts how many faces cover each grid cell, and OverlappingFaces marks each face that
// touches a cell counted twice. WriteUvLayout picks the output by extension: the SVG draws every
// face as a polygon, filled red when it overlaps, while the PNG colours cells by coverage and then
// draws the face edges in black.
constexpr int gridSide = 1024;

struct Corner {
    float u, v;
};

// Corners are stored as u, v pairs, three per face, so face 2 corner 1 reads floats 14 and 15;
// there is no bounds check, so callers keep face below FaceCount.
Corner CornerOf(const UvLayout& layout, size_t face, int corner) {
    return {layout.corners[(face * 3 + corner) * 2], layout.corners[(face * 3 + corner) * 2 + 1]};
}

size_t FaceCount(const UvLayout& layout) {
    // Six floats make a face; integer division drops the floats of an incomplete last face, so 13
    // floats give 2 faces.
    return layout.corners.size() / 6;
}

// Corners farther than this many tiles from the unit square are not drawn or marked: a face out
// there is no layout worth looking at, and its grid positions would not fit an int.
constexpr float farthestTile = 64.0f;

bool Drawable(const Corner& c) {
    return std::fabs(c.u) <= farthestTile && std::fabs(c.v) <= farthestTile; // false for NaN too
}

// Twice the signed area of the triangle a, b, (u, v): positive when the point lies left of a to b,
// e.g. a = (0,0), b = (1,0), point (0,1) gives 1.
float Edge(const Corner& a, const Corner& b, float u, float v) {
    return (a.v - b.v) * u + (b.u - a.u) * v + (a.u * b.v - a.v * b.u);
}

// Calls cell(x, y) for every grid cell whose centre lies strictly inside the face, in grid units
// (x right, y up from v = 0).
template <class Cell> void CoverFace(Corner a, Corner b, Corner c, Cell cell) {
    if (!Drawable(a) || !Drawable(b) || !Drawable(c))
        return;
    for (Corner* p : {&a, &b, &c})
        p->u *= gridSide, p->v *= gridSide;
    float area = Edge(a, b, c.u, c.v);
    // Swapping two corners makes the winding counter-clockwise, so points inside the face give a
    // positive result in all three edge tests below.
    if (area < 0.0f)
        std::swap(b, c), area = -area;
    // Written as a negation so that a NaN area is rejected along with a zero area.
    if (!(area > 0.0f))
        return;
    int minX = int(std::floor(std::min({a.u, b.u, c.u}))), maxX = int(std::ceil(std::max({a.u, b.u, c.u})));
    int minY = int(std::floor(std::min({a.v, b.v, c.v}))), maxY = int(std::ceil(std::max({a.v, b.v, c.v})));
    if (maxX - minX > 4 * gridSide || maxY - minY > 4 * gridSide)
        return; // a face over many tiles is not a layout worth marking
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            float u = x + 0.5f, v = y + 0.5f;
            // The strict tests leave a cell centre lying exactly on a shared edge out of both
            // faces, so neighbours meeting there are not counted as overlapping; wrapping maps x =
            // -3 to 1021.
            if (Edge(b, c, u, v) > 0.0f && Edge(c, a, u, v) > 0.0f && Edge(a, b, u, v) > 0.0f)
                cell(((x % gridSide) + gridSide) % gridSide, ((y % gridSide) + gridSide) % gridSide);
        }
}

// Per grid cell: the number of faces covering it (capped at 2).
std::vector<unsigned char> Coverage(const UvLayout& layout) {
    std::vector<unsigned char> count(size_t(gridSide) * gridSide, 0);
    for (size_t f = 0; f < FaceCount(layout); ++f)
        CoverFace(CornerOf(layout, f, 0), CornerOf(layout, f, 1), CornerOf(layout, f, 2), [&](int x, int y) {
            unsigned char& n = count[size_t(y) * gridSide + x];
            // The cap keeps the byte from wrapping round; only 0, 1 and more than 1 matter to the
            // callers.
            n = std::min(2, n + 1);
        });
    return count;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

bool WriteSvg(const UvLayout& layout, const std::vector<bool>& overlapping, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const int size = 1024;
    out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << size << "\" height=\"" << size
        << "\" viewBox=\"-0.05 -1.05 1.1 1.1\">\n"
        << "<title>" << layout.source << "</title>\n"
        << "<rect x=\"0\" y=\"-1\" width=\"1\" height=\"1\" fill=\"white\" stroke=\"gray\" "
           "stroke-width=\"0.002\"/>\n";
    for (size_t f = 0; f < FaceCount(layout); ++f) {
        out << "<polygon points=\"";
        for (int c = 0; c < 3; ++c) {
            Corner p = CornerOf(layout, f, c);
            // v is negated because SVG y grows downwards; the viewBox then shows v from 0 to 1
            // with a 0.05 margin.
            out << p.u << "," << -p.v << (c < 2 ? " " : "");
        }
        out << "\" fill=\"" << (overlapping[f] ? "rgba(255,0,0,0.45)" : "rgba(80,140,255,0.15)")
            << "\" stroke=\"black\" stroke-width=\"0.001\"/>\n";
    }
    out << "</svg>\n";
    // The stream state also reports a file that could not be opened.
    return bool(out);
}

void Line(std::vector<unsigned char>& rgb, int size, Corner a, Corner b) {
    if (!Drawable(a) || !Drawable(b))
        return;
    // Image rows count down from v = 1, so row 0 is the top of the unit square.
    float ax = a.u * size, ay = (1.0f - a.v) * size, bx = b.u * size, by = (1.0f - b.v) * size;
    int steps = int(std::max(std::fabs(bx - ax), std::fabs(by - ay))) + 1;
    if (steps > 8 * size)
        return;
    for (int i = 0; i <= steps; ++i) {
        // Unlike the coverage, edges are not wrapped: pixels outside the image are skipped.
        int x = int(ax + (bx - ax) * i / steps), y = int(ay + (by - ay) * i / steps);
        if (x >= 0 && y >= 0 && x < size && y < size)
            std::fill_n(&rgb[(size_t(y) * size + x) * 3], 3, 0);
    }
}

bool WritePng(const UvLayout& layout, const std::string& path) {
    const int size = gridSide;
    std::vector<unsigned char> coverage = Coverage(layout);
    std::vector<unsigned char> rgb(size_t(size) * size * 3, 255);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Coverage rows count up from v = 0, hence the flipped row index.
            unsigned char n = coverage[size_t(size - 1 - y) * gridSide + x];
            unsigned char* p = &rgb[(size_t(y) * size + x) * 3];
            if (n == 1)
                p[0] = 200, p[1] = 220, p[2] = 255;
            else if (n == 2)
                p[0] = 255, p[1] = 60, p[2] = 60;
        }
    for (size_t f = 0; f < FaceCount(layout); ++f)
        for (int c = 0; c < 3; ++c)
            Line(rgb, size, CornerOf(layout, f, c), CornerOf(layout, f, (c + 1) % 3));
    return stbi_write_png(path.c_str(), size, size, 3, rgb.data(), size * 3) != 0;
}

} // namespace

std::vector<bool> OverlappingFaces(const UvLayout& layout) {
    std::vector<unsigned char> coverage = Coverage(layout);
    std::vector<bool> overlapping(FaceCount(layout), false);
    for (size_t f = 0; f < FaceCount(layout); ++f)
        CoverFace(CornerOf(layout, f, 0), CornerOf(layout, f, 1), CornerOf(layout, f, 2), [&](int x, int y) {
            // A face spanning more than one tile can wrap onto its own cells and so be marked as
            // overlapping without any other face.
            if (coverage[size_t(y) * gridSide + x] > 1)
                overlapping[f] = true;
        });
    return overlapping;
}

bool WriteUvLayout(const UvLayout& layout, const std::string& path, std::string& error) {
    bool written;
    // The comparison is case-sensitive, so ".SVG" falls through to the error.
    if (EndsWith(path, ".svg"))
        written = WriteSvg(layout, OverlappingFaces(layout), path);
    else if (EndsWith(path, ".png"))
        written = WritePng(layout, path);
    else {
        error = "--out " + path + ": expected a file name ending in .svg or .png";
        return false;
    }
    if (!written)
        error = "cannot write " + path;
    return written;
}
