// Bitmap textures for the renderer, read with stb_image (PNG, JPEG, TGA, BMP).
#include "render_types.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_ONLY_TGA
#define STBI_ONLY_BMP
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <string>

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

// What identifies the file's contents without reading it: its size and time of writing; empty when
// it cannot be looked at.
std::string StampOf(const std::string& path) {
    std::error_code failed;
    const auto size = std::filesystem::file_size(path, failed);
    if (failed)
        return "";
    const auto written = std::filesystem::last_write_time(path, failed);
    if (failed)
        return "";
    return std::to_string(size) + "/" + std::to_string(written.time_since_epoch().count());
}

// Halves the texture's side (each side that is above 1) until both fit within limit, averaging the
// texels that each new one covers.
void Reduce(Texture& texture, int limit) {
    while (texture.width > limit || texture.height > limit) {
        const int w = std::max(1, texture.width / 2), h = std::max(1, texture.height / 2);
        const int sx = texture.width / w, sy = texture.height / h;
        std::vector<BYTE> next(size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    int sum = 0;
                    for (int j = 0; j < sy; ++j)
                        for (int i = 0; i < sx; ++i)
                            sum += texture.texels[(size_t(y * sy + j) * texture.width + x * sx + i) * 3 + c];
                    next[(size_t(y) * w + x) * 3 + c] = BYTE((sum + sx * sy / 2) / (sx * sy));
                }
        texture.width = w, texture.height = h;
        texture.texels = std::move(next);
    }
}

int PowerOfTwoAtLeast(int value) {
    int side = 1;
    while (side < value && side < (1 << 30))
        side *= 2;
    return side;
}

} // namespace

void TextureCache::BeginRender(int frameSide) {
    largestSide = PowerOfTwoAtLeast(frameSide);
    for (auto& [name, entry] : entries)
        entry.used = false;
}

const Texture* TextureCache::Find(const std::string& fileName) {
    const std::string path = LocalPath(fileName);
    const std::string stamp = StampOf(path);
    Entry& entry = entries[fileName];
    entry.used = true;
    const bool current = !stamp.empty() && entry.stamp == stamp;
    // A texture reduced for a smaller frame is read again when a larger one needs more of it; one
    // larger than this frame needs is reduced further.
    const bool reduced = entry.texture.width >= entry.limit || entry.texture.height >= entry.limit;
    if (current && (!entry.readable || entry.limit >= largestSide || !reduced)) {
        if (entry.readable && entry.limit > largestSide) {
            Reduce(entry.texture, largestSide);
            entry.limit = largestSide;
        }
        return entry.readable ? &entry.texture : nullptr;
    }
    entry.stamp = stamp;
    entry.limit = largestSide;
    entry.texture = Texture();
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 3);
    entry.readable = data && width > 0 && height > 0;
    if (entry.readable) {
        entry.texture.width = width;
        entry.texture.height = height;
        entry.texture.texels.assign(data, data + size_t(width) * height * 3);
        Reduce(entry.texture, largestSide);
    }
    stbi_image_free(data);
    return entry.readable ? &entry.texture : nullptr;
}

void TextureCache::EndRender() {
    for (auto entry = entries.begin(); entry != entries.end();)
        entry = entry->second.used ? std::next(entry) : entries.erase(entry);
}

size_t TextureCache::Bytes() const {
    size_t bytes = 0;
    for (const auto& [name, entry] : entries)
        bytes += entry.texture.texels.size();
    return bytes;
}

TextureCache& SharedTextures() {
    static TextureCache cache;
    return cache;
}
