// Bitmap textures for the renderer, read with stb_image (PNG, JPEG, TGA, BMP).
#include "render_types.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

namespace {

// Bitmap names are Windows paths. Natively a drive path "Z:\dir\file.png" names /dir/file.png (the
// drive through which Wine shows the whole file system), and backslashes separate folders.
std::string LocalPath(const std::string& name) {
#ifdef _WIN32
    return name;
#else
    std::string path = name;
    if (path.size() >= 3 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':' &&
        (path[2] == '\\' || path[2] == '/'))
        path = path.substr(2);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
#endif
}

} // namespace

const Texture* TextureCache::Find(const std::string& fileName) {
    auto found = loaded.find(fileName);
    if (found != loaded.end())
        return &found->second;
    if (unreadable.count(fileName))
        return nullptr;
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(LocalPath(fileName).c_str(), &width, &height, &channels, 3);
    if (!data || width <= 0 || height <= 0) {
        stbi_image_free(data);
        unreadable[fileName] = true;
        return nullptr;
    }
    Texture& texture = loaded[fileName];
    texture.width = width;
    texture.height = height;
    texture.texels.resize(size_t(width) * height * 3);
    for (size_t i = 0; i < texture.texels.size(); ++i)
        texture.texels[i] = data[i] / 255.0f;
    stbi_image_free(data);
    return &texture;
}
