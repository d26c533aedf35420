#pragma once

#include "painter/core/uv_atlas.h"

#include <functional>
#include <string>
#include <vector>

// The painted textures of an atlas. Each texture shows the charts of one material in that material's
// diffuse colour: every chart a little lighter or darker than its neighbours, a checkerboard of even
// squares laid across the chart (continuous over the edges inside it, so a seam shows where one is),
// a dark line around each chart and a faint one along the edges inside it. Colour runs on into the
// gutters, so that filtering at a chart's edge reads the chart's own colour.

// The map channels the painter can paint.
enum class MapKind { Diffuse, Specular, Bump, Opacity, SelfIllumination };

// An RGB image, rows from the top (v = 1) down, 3 bytes a texel.
struct TextureImage {
    int size = 0;
    std::vector<unsigned char> pixels;
};

// Called now and then while a texture is painted, with the image as far as it is painted.
using PaintingProgress = std::function<void(const TextureImage&)>;

// Paints the texture of one material (group null: a material no face uses, the plain colour). colour is
// the material's diffuse colour; the other kinds derive their greys and glow from the same layout.
TextureImage PaintTexture(const SceneAtlas& atlas, const AtlasGroup* group, const float colour[3],
                          MapKind kind, const PaintingProgress& progress);

// Writes the image as an RGB PNG. Returns 1 on success, 0 when the file could not be written.
int WritePng(const TextureImage& image, const std::string& path);
