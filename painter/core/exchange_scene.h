#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the painter takes from an exchange file: the meshes with their geometry and the materials, each
// with the key that the return file must give back to name it.

struct ExchangeFace {
    uint32_t a, b, c;    // vertex indices as written; not checked against the vertex count here
    uint32_t materialId; // the upper half of the face's flags: it selects a material slot
};

struct ExchangeMesh {
    uint64_t key = 0; // the node key of the CHUNK_MESH
    std::string name;
    std::vector<uint32_t> slots; // per material slot, the low 32 bits of its material's key; 0 for none
    std::vector<float> vertices; // x, y, z per vertex, object space
    std::vector<ExchangeFace> faces;
    // Per face the texture corners a, b, c as the file carries them (u, v, w each): the node's map channel
    // 1, or spherical coordinates when it has none. Empty when the file gives another count than the faces'.
    std::vector<float> uvw;

    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
};

struct ExchangeMaterial {
    uint64_t key = 0; // the material identity of the CHUNK_MATERIAL
    std::string name;
    float diffuse[3] = {0, 0, 0}; // the diffuse colour, the first field of the payload
    bool metal = false;           // the shader flag: metal shading
    std::string diffuseTexture;   // the diffuse channel's bitmap file name, empty without one
};

struct ExchangeScene {
    std::vector<ExchangeMesh> meshes;        // in file order
    std::vector<ExchangeMaterial> materials; // in file order
};

// Reads every CHUNK_MESH and every CHUNK_MATERIAL (name, diffuse colour and texture, shader flag) of the
// material list;
// other chunks are skipped. Returns 1 on success, 0 when the file cannot be opened, a known chunk is shorter
// than its fields say, or the file does not end with the end chunk; error then says what and where.
int ReadExchangeScene(const char* path, ExchangeScene& scene, std::string& error);

// The material key of every face of the mesh: its material ID picks a slot (counted round the slots,
// as a multi-material does), the slot names a material of the scene by the low 32 bits of its key. 0
// for a face whose slot is empty or names no material of the scene.
std::vector<uint64_t> FaceMaterials(const ExchangeScene& scene, const ExchangeMesh& mesh);
