/*
 * Builds a latitude-longitude sphere: rows of vertices from the +z pole (r = 0) down to the -z
 * pole, then triangles joining each row to the next.
 */
#include "sphere_mesh.h"

#include <cmath>
#include <numbers>

ExchangeMesh SphereMesh(int segments, double radius) {
    ExchangeMesh mesh;
    const int columns = 2 * segments;
    for (int r = 0; r <= segments; ++r)
        for (int c = 0; c < columns; ++c) {
            const double theta = std::numbers::pi * r / segments, phi = 2 * std::numbers::pi * c / columns;
            mesh.vertices.insert(mesh.vertices.end(), {float(radius * std::sin(theta) * std::cos(phi)),
                                                       float(radius * std::sin(theta) * std::sin(phi)),
                                                       float(radius * std::cos(theta))});
        }
    for (int r = 0; r < segments; ++r)
        for (int c = 0; c < columns; ++c) {
            // b is the next column, with the last wrapping to column 0; d and e are the same two
            // columns one row down. With segments = 2, columns is 4, so 12 vertices give 8 faces.
            const uint32_t a = r * columns + c, b = r * columns + (c + 1) % columns;
            const uint32_t d = a + columns, e = b + columns;
            // Rows 0 and segments are each a single pole point, so the triangle that would have
            // two vertices there is left out.
            if (r > 0)
                mesh.faces.push_back({a, d, b, 0});
            if (r < segments - 1)
                mesh.faces.push_back({b, d, e, 0});
        }
    return mesh;
}
