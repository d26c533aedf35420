// OBJ files through tinyobjloader, whose implementation is compiled here.
#define TINYOBJLOADER_IMPLEMENTATION
#include <tiny_obj_loader.h>

#include "file_paths.h"
#include "mesh_data.h"
#include "read_error.h"

#include <filesystem>
#include <fstream>
#include <istream>
#include <map>
#include <streambuf>
#include <system_error>

namespace hostscene {

namespace {

std::string FirstLine(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    return line.empty() ? "cannot be read" : line;
}

// The index into an array of `count` elements, or a refusal naming the face.
DWORD CheckedIndex(int index, size_t count, const std::string& place, const char* what) {
    if (index < 0 || size_t(index) >= count)
        Fail(place, std::string(what) + " index " + std::to_string(index + 1) + " is outside 1.." +
                        std::to_string(count));
    return DWORD(index);
}

// The material libraries that an OBJ names, read from its folder when they are regular files: a name
// that leads to a pipe or a device would block the read or never end. The folder is taken whole (the
// loader's own reader would split it at every colon).
class RegularMaterialFiles : public tinyobj::MaterialReader {
  public:
    explicit RegularMaterialFiles(const std::string& folder) : folder(folder) {}
    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* names, std::string* warning, std::string* error) override {
        const std::string path = folder + name;
        std::error_code failure;
        std::ifstream stream;
        if (std::filesystem::is_regular_file(path, failure))
            stream.open(path, std::ios::binary);
        if (!stream)
            return false; // the faces keep material 0, as for a missing library
        tinyobj::LoadMtl(names, materials, &stream, warning, error);
        return true;
    }

  private:
    std::string folder;
};

// Lines of skin weights ("vw"), which the host has no use for, become comments: the loader converts
// their joint numbers to int unchecked, and a huge one is undefined behaviour.
void DropSkinWeights(std::string& text) {
    size_t start = 0;
    while (start < text.size()) {
        const size_t token = text.find_first_not_of(" \t", start);
        if (token == std::string::npos)
            return;
        if (text.compare(token, 2, "vw") == 0 && token + 2 < text.size() &&
            (text[token + 2] == ' ' || text[token + 2] == '\t'))
            text[token] = '#';
        const size_t end = text.find_first_of("\r\n", token);
        if (end == std::string::npos)
            return;
        start = end + 1;
    }
}

// A stream that reads a string where it lies.
class TextBuffer : public std::streambuf {
  public:
    explicit TextBuffer(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
};

} // namespace

MeshData ReadObjMesh(const std::string& path) {
    std::string text;
    if (!ReadWholeFile(path, text))
        Fail("", "cannot be read");
    DropSkinWeights(text);
    TextBuffer buffer(text);
    std::istream stream(&buffer);
    RegularMaterialFiles materialFiles(FolderOf(path));
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warning, error;
    // Polygons are split here, to know which edges are the polygon's own.
    if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warning, &error, &stream, &materialFiles,
                          /*triangulate=*/false, /*default_vcols_fallback=*/false))
        Fail("", FirstLine(error));

    MeshData mesh;
    for (size_t i = 0; i + 2 < attrib.vertices.size(); i += 3)
        mesh.verts.emplace_back(attrib.vertices[i], attrib.vertices[i + 1], attrib.vertices[i + 2]);
    for (size_t i = 0; i + 1 < attrib.texcoords.size(); i += 2)
        mesh.mapVerts.emplace_back(attrib.texcoords[i], attrib.texcoords[i + 1], 0.0f);
    // Corners without texture coordinates share one map vertex at the origin.
    const DWORD noTexcoord = DWORD(mesh.mapVerts.size());
    bool anyTexcoord = false, anyMissing = false;

    for (const tinyobj::shape_t& shape : shapes) {
        size_t first = 0;
        for (size_t f = 0; f < shape.mesh.num_face_vertices.size(); f++) {
            std::string place = "shape \"" + shape.name + "\", face " + std::to_string(f + 1);
            size_t n = shape.mesh.num_face_vertices[f];
            if (n < 3)
                Fail(place, "has " + std::to_string(n) + " corners");
            int material = f < shape.mesh.material_ids.size() ? shape.mesh.material_ids[f] : -1;
            std::vector<DWORD> v(n), t(n);
            for (size_t k = 0; k < n; k++) {
                const tinyobj::index_t& corner = shape.mesh.indices[first + k];
                v[k] = CheckedIndex(corner.vertex_index, mesh.verts.size(), place, "vertex");
                if (corner.texcoord_index < 0) {
                    t[k] = noTexcoord;
                    anyMissing = true;
                } else {
                    t[k] = CheckedIndex(corner.texcoord_index, noTexcoord, place, "texture coordinate");
                    anyTexcoord = true;
                }
            }
            first += n;
            // A fan around the first corner; diagonals are invisible edges.
            for (size_t k = 1; k + 1 < n; k++) {
                MeshFace face;
                face.v = {v[0], v[k], v[k + 1]};
                face.matId = USHORT(material < 0 ? 0 : material);
                face.edges = (k == 1 ? EDGE_A : 0) | EDGE_B | (k + 2 == n ? EDGE_C : 0);
                mesh.faces.push_back(face);
                mesh.mapFaces.push_back({t[0], t[k], t[k + 1]});
            }
        }
    }
    if (!anyTexcoord) {
        mesh.mapVerts.clear();
        mesh.mapFaces.clear();
    } else if (anyMissing) {
        mesh.mapVerts.emplace_back(0.0f, 0.0f, 0.0f);
    }
    return mesh;
}

} // namespace hostscene
