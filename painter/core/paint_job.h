#pragma once

#include <string>

// The painter's default work on one exchange file: an unwrap of every mesh into one atlas (uv_atlas.h),
// the atlas painted into a PNG next to the exchange file (atlas_texture.h), and a return file that
// gives every mesh with faces its new coordinates and puts the PNG on every material's diffuse map.

struct PaintResult {
    std::string texturePath; // empty when the exchange file holds no material
    int textureSize = 0;
    int meshes = 0; // CHUNK_RETURN_UV chunks written
    int faces = 0;
    int materials = 0; // CHUNK_RETURN_MATERIAL chunks written
};

// Reads exchangePath and writes the return file to returnPath (the caller moves it over the exchange
// file). The PNG is "qmpaint_texture_<n>.png" in the exchange file's folder, with the smallest n >= 1 not
// yet taken, so that the textures of earlier exchanges stay as they were. Returns 1 on success; 0 with
// error saying what failed, the exchange file untouched.
int PaintExchange(const std::string& exchangePath, const std::string& returnPath, PaintResult& result,
                  std::string& error);

// The folder part of a path, with its trailing separator ('\' or '/'); empty for a bare file name.
std::string FolderOf(const std::string& path);
