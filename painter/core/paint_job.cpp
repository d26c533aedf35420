#include "painter/core/paint_job.h"

#include "painter/core/atlas_texture.h"
#include "painter/core/exchange_scene.h"
#include "painter/core/return_file.h"
#include "painter/core/uv_atlas.h"

#include "quillex/exchange/chunk_file.h"

#include <cstdio>

namespace {

int FileExists(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file)
        fclose(file);
    return file != nullptr;
}

std::string FreeTexturePath(const std::string& folder) {
    for (int n = 1;; ++n) {
        std::string path = folder + "qmpaint_texture_" + std::to_string(n) + ".png";
        if (!FileExists(path))
            return path;
    }
}

int WriteReturnFile(const std::string& returnPath, const ExchangeScene& scene, const SceneAtlas& atlas,
                    PaintResult& result) {
    ChunkFile file;
    if (!file.Open(returnPath.c_str(), 1))
        return 0;
    int written = 1;
    for (size_t m = 0; m < scene.meshes.size(); ++m) {
        const ExchangeMesh& mesh = scene.meshes[m];
        if (mesh.faces.empty())
            continue; // nothing to lay out: the mesh keeps its coordinates
        written &= WriteReturnUV(file, mesh.key, mesh.name, atlas.uvw[m]);
        ++result.meshes;
        result.faces += static_cast<int>(mesh.faces.size());
    }
    ReturnMaterial painted;
    painted.changeMask = RETURN_DIFFUSE_FILE | RETURN_DIFFUSE_SWITCH;
    painted.diffuseSwitch = 1;
    painted.diffuseFile = result.texturePath;
    for (const ExchangeMaterial& material : scene.materials) {
        written &= WriteReturnMaterial(file, material.key, material.name, painted);
        ++result.materials;
    }
    return file.Close() && written;
}

} // namespace

std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

int PaintExchange(const std::string& exchangePath, const std::string& returnPath, PaintResult& result,
                  std::string& error) {
    ExchangeScene scene;
    if (!ReadExchangeScene(exchangePath.c_str(), scene, error))
        return 0;
    const SceneAtlas atlas = UnwrapScene(scene);
    if (!scene.materials.empty()) {
        result.texturePath = FreeTexturePath(FolderOf(exchangePath));
        result.textureSize = AtlasTextureSize(atlas);
        if (result.texturePath.size() > RETURN_STRING_LIMIT) {
            error = "the texture path " + result.texturePath + " is longer than " +
                    std::to_string(RETURN_STRING_LIMIT) + " characters";
            return 0;
        }
        if (!PaintAtlasTexture(atlas, result.texturePath)) {
            error = "cannot write the texture " + result.texturePath;
            return 0;
        }
    }
    if (!WriteReturnFile(returnPath, scene, atlas, result)) {
        error = "cannot write the return file " + returnPath;
        if (!result.texturePath.empty())
            remove(result.texturePath.c_str());
        return 0;
    }
    return 1;
}
