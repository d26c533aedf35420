#pragma once

#include "painter/core/atlas_texture.h"
#include "painter/core/painter_options.h"

#include <functional>
#include <string>
#include <vector>

// The painter's default work on one exchange file: the unwrap of every mesh into texture charts packed
// per material (uv_atlas.h), one painted PNG per material and map channel next to the exchange file
// (atlas_texture.h), and a return file that gives every mesh with faces its new coordinates and puts
// the PNGs on their materials' channels, with the material values the options ask for.

struct PaintResult {
    std::vector<std::string> textures; // the PNGs written, material by material
    std::vector<int> textureSizes;     // the side of each, in texels
    size_t textureBytes = 0;           // of the materials' textures at 3 bytes a texel
    int meshes = 0;                    // CHUNK_RETURN_UV chunks written
    int faces = 0;
    int charts = 0;    // of new layouts
    int materials = 0; // CHUNK_RETURN_MATERIAL chunks written
};

// What the work has reached: a step's name, the share of the whole work done (0 to 1), and the
// texture being painted (null between textures).
using PaintProgress = std::function<void(const std::string& step, double done, const TextureImage* image)>;

// Reads exchangePath and writes the return file to returnPath (the caller moves it over the exchange
// file). The PNGs are "qmpaint_<n>_m<i>_<channel>.png" in the exchange file's folder, i the material's
// place in the exchange file from 1, n the smallest number from 1 whose first name is not yet taken, so
// that the textures of earlier exchanges stay as they were. Returns 1 on success; 0 with error saying
// what failed, the exchange file untouched and no PNG left behind.
int PaintExchange(const std::string& exchangePath, const std::string& returnPath,
                  const PainterOptions& options, PaintResult& result, std::string& error,
                  const PaintProgress& progress = nullptr);

// The folder part of a path, with its trailing separator ('\' or '/'); empty for a bare file name.
std::string FolderOf(const std::string& path);
