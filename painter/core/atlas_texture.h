#pragma once

#include "painter/core/uv_atlas.h"

#include <string>

// The painted image of an atlas: each used cell in a colour of its mesh, dim around the face and a
// bright checkerboard on the face itself, so a human sees on the model which face got which cell and
// how it is turned. Unused cells are dark grey.

// Side in pixels of the square image for an atlas: at least 32 pixels per cell, a power of two
// between 256 and 4096.
int AtlasTextureSize(const SceneAtlas& atlas);

// Writes the image as an RGB PNG. Returns 1 on success, 0 when the file could not be written.
int PaintAtlasTexture(const SceneAtlas& atlas, const std::string& pngPath);
