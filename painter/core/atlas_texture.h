#pragma once

#include "painter/core/painter_options.h"
#include "painter/core/source_texture.h"
#include "painter/core/uv_atlas.h"

#include <functional>
#include <string>
#include <vector>

// The painted textures of an atlas. The diffuse texture of a material starts from what the material
// had: where its layout is kept, the texture it carries is the canvas; where its faces are laid out
// anew, each texel takes that texture's colour at the same point of the surface, through the exchange's
// coordinates; without a texture it can read, the diffuse colour. Nothing is darkened. Over it the
// painter adds its mark (PaintedMark): two strokes around each mesh, straight across the surface, that
// run on unbroken over every seam only when the mapping is right. Colour runs on into the gutters, so
// that filtering at a chart's edge reads the chart's own colour.

// The map channels the painter can paint.
enum class MapKind { Diffuse, Specular, Bump, Opacity, SelfIllumination };

// An RGB image, rows from the top (v = 1) down, 3 bytes a texel.
struct TextureImage {
    int size = 0;
    std::vector<unsigned char> pixels;
};

// Called now and then while a texture is painted, with the image as far as it is painted.
using PaintingProgress = std::function<void(const TextureImage&)>;

// What a material's texture starts from: its diffuse colour and, when it has one that could be read,
// the texture it carries.
struct MaterialLook {
    Rgb colour;
    const SourceTexture* texture = nullptr;
};

// Paints the texture of one material's group at the group's size. The other kinds derive their greys
// and glow from the same layout and mark.
TextureImage PaintTexture(const ExchangeScene& scene, const SceneAtlas& atlas, const AtlasGroup& group,
                          const MaterialLook& look, MapKind kind, PaintedMark mark,
                          const PaintingProgress& progress);

// The colour of the stroke on a material of the given colour: orange, or blue on orange-like colours.
Rgb StrokeColour(const Rgb& colour);

// Writes the image as an RGB PNG. Returns 1 on success, 0 when the file could not be written.
int WritePng(const TextureImage& image, const std::string& path);
