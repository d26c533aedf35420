// Triangles into the frame: half-space rasterization with a depth buffer, perspective-correct texture
// coordinates and light, bilinear texture filtering.
#pragma once

#include "render_types.h"

// A corner on the screen. q is 1/w (the reciprocal of the eye distance for perspective, 1 for
// orthographic views), depth grows toward the viewer; u, v and light are the plain values.
struct ScreenVertex {
    float x = 0.0f, y = 0.0f;
    float depth = 0.0f;
    float q = 1.0f;
    float u = 0.0f, v = 0.0f;
    Color light;
};

// Draws one triangle (either winding) where it is nearer than what is drawn, painted with surface
// (its texture through u, v when textured) and lit by the corners' light; marks its pixels as nodeIndex's.
void DrawTriangle(RenderFrame::Data& frame, const ScreenVertex (&corners)[3], const Surface& surface,
                  bool textured, int nodeIndex);

// A colour channel as a byte: 0..1 to 0..255, clamped; 0 for what is not a number.
BYTE ColourByte(float value);

// The texture's colour at (u, v), bilinear, repeating tile by tile (within a tile the filter keeps to
// the texture's edges); v = 0 is the bottom row.
Color SampleBilinear(const Texture& texture, float u, float v);
