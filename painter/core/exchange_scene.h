#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the painter takes from an exchange file: the meshes with their geometry and the materials, each
// with the key that the return file must give back to name it.

struct ExchangeFace {
    uint32_t a, b, c; // vertex indices as written; not checked against the vertex count here
};

struct ExchangeMesh {
    uint64_t key = 0; // the node key of the CHUNK_MESH
    std::string name;
    std::vector<float> vertices; // x, y, z per vertex, object space
    std::vector<ExchangeFace> faces;

    int VertexCount() const { return static_cast<int>(vertices.size() / 3); }
};

struct ExchangeMaterial {
    uint64_t key = 0; // the material identity of the CHUNK_MATERIAL
    std::string name;
};

struct ExchangeScene {
    std::vector<ExchangeMesh> meshes;        // in file order
    std::vector<ExchangeMaterial> materials; // in file order
};

// Reads every CHUNK_MESH and every CHUNK_MATERIAL of the material list; other chunks are skipped. Returns
// 1 on success, 0 when the file cannot be opened, a known chunk is shorter than its fields say, or the
// file does not end with the end chunk; error then says what and where.
int ReadExchangeScene(const char* path, ExchangeScene& scene, std::string& error);
