#include "painter/core/uv_atlas.h"

#include <algorithm>
#include <cmath>

namespace {

struct Point2 {
    double x, y;
};

struct Vector3 {
    double x, y, z;
};

Vector3 Vertex(const ExchangeMesh& mesh, uint32_t index) {
    const float* p = &mesh.vertices[3 * static_cast<size_t>(index)];
    return {p[0], p[1], p[2]};
}

Vector3 operator-(Vector3 a, Vector3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vector3 a, Vector3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The face in its own plane: a at the origin, b on the +x axis, c above it. A face without a usable
// shape gets the right triangle (0,0), (1,0), (0,1).
void FaceShape(const ExchangeMesh& mesh, const ExchangeFace& face, Point2 corners[3]) {
    corners[0] = {0, 0};
    corners[1] = {1, 0};
    corners[2] = {0, 1};
    const uint32_t count = static_cast<uint32_t>(mesh.VertexCount());
    if (face.a >= count || face.b >= count || face.c >= count)
        return;
    const Vector3 a = Vertex(mesh, face.a);
    const Vector3 ab = Vertex(mesh, face.b) - a;
    const Vector3 ac = Vertex(mesh, face.c) - a;
    const double length = std::sqrt(Dot(ab, ab));
    const Vector3 normal = Cross(ab, ac);
    const double height = std::sqrt(Dot(normal, normal)) / length;
    // Too flat to draw: the height is lost in the rounding of the longer sides.
    const double longest = std::max(length, std::sqrt(Dot(ac, ac)));
    if (!std::isfinite(height) || !std::isfinite(longest) || !(height > longest * 1e-6))
        return;
    corners[1] = {length, 0};
    corners[2] = {Dot(ab, ac) / length, height};
}

// Scales the shape uniformly into the cell's inner square, at the inner square's lower left corner.
void PlaceInCell(Point2 corners[3], int cell, int columns) {
    const double side = 1.0 / columns;
    const double inner = side * (1 - 2 * atlasGutter);
    const double left = std::min(0.0, corners[2].x);
    const double right = std::max(corners[1].x, corners[2].x);
    const double scale = inner / std::max(right - left, corners[2].y);
    const double originU = (cell % columns) * side + side * atlasGutter;
    const double originV = (cell / columns) * side + side * atlasGutter;
    for (int k = 0; k < 3; ++k)
        corners[k] = {originU + (corners[k].x - left) * scale, originV + corners[k].y * scale};
}

} // namespace

SceneAtlas UnwrapScene(const ExchangeScene& scene) {
    SceneAtlas atlas;
    size_t total = 0;
    for (const ExchangeMesh& mesh : scene.meshes)
        total += mesh.faces.size();
    while (static_cast<size_t>(atlas.columns) * atlas.columns < total)
        ++atlas.columns;
    atlas.uvw.resize(scene.meshes.size());
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        const ExchangeMesh& mesh = scene.meshes[m];
        std::vector<float>& uvw = atlas.uvw[m];
        uvw.reserve(mesh.faces.size() * 9);
        for (size_t f = 0; f < mesh.faces.size(); ++f) {
            Point2 corners[3];
            FaceShape(mesh, mesh.faces[f], corners);
            PlaceInCell(corners, static_cast<int>(atlas.cells.size()), atlas.columns);
            atlas.cells.push_back({static_cast<int>(m), static_cast<int>(f)});
            for (const Point2& corner : corners)
                uvw.insert(uvw.end(), {static_cast<float>(corner.x), static_cast<float>(corner.y), 0.0f});
        }
    }
    return atlas;
}
