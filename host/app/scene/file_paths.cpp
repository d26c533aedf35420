/*
 * Path helpers for scene descriptions that treat '/' and '\' alike; ResolvePath joins a name onto
 * a folder as FolderOf returns it, with its trailing separator, so plain concatenation is enough.
 */
#include "file_paths.h"

#include <cctype>
#include <cstdio>

namespace hostscene {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

std::string FolderOf(const std::string& path) {
    // "a/b\c.gltf" gives "a/b\".
    size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string ResolvePath(const std::string& folder, const std::string& name) {
    // A leading separator or a drive letter makes name absolute; "C:tex.png" also counts as
    // absolute.
    bool absolute = (!name.empty() && IsSeparator(name[0])) ||
                    (name.size() > 1 && std::isalpha((unsigned char)name[0]) && name[1] == ':');
    return absolute ? name : folder + name;
}

std::string ExtensionOf(const std::string& path) {
    size_t dot = path.find_last_of('.');
    size_t cut = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder name: "v1.2/file" has no extension.
    if (dot == std::string::npos || (cut != std::string::npos && dot < cut))
        return "";
    std::string ext = path.substr(dot + 1);
    for (char& c : ext)
        c = char(std::tolower((unsigned char)c));
    return ext;
}

bool ReadWholeFile(const std::string& path, std::string& content) {
    // Binary mode keeps the bytes unchanged; content is cleared only after the open succeeds, and
    // ferror tells a read error apart from the end of the file.
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    content.clear();
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        content.append(buffer, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

} // namespace hostscene
