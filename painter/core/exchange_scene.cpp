#include "painter/core/exchange_scene.h"

#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/exchange/chunk_payload.h"
#include "quillex/exchange/exchange_contract.h"

#include <bit>
#include <cstdint>

// Payload fields are little-endian and are read straight into memory.
static_assert(std::endian::native == std::endian::little, "the painter runs on little-endian machines");

namespace {

struct DiskFace {
    uint32_t a, b, c, flags;
};
static_assert(sizeof(DiskFace) == 16, "a face is 16 bytes on disk");

const int transformBytes = 48;
const int parentBytes = 4;
const int slotBytes = 4;
const int vertexBytes = 12;
const int smallestChunkBytes = CHUNK_HEADER_SIZE + 1; // header and the empty name

// The CHUNK_MESH payload up to the faces; the texture corners that follow are not needed.
int ReadMesh(ChunkPayload& body, ExchangeMesh& mesh) {
    unsigned char head[transformBytes + parentBytes];
    int32_t slots = 0, vertices = 0, faces = 0;
    std::vector<uint32_t> slotKeys;
    std::vector<DiskFace> diskFaces;
    if (!body.Read(head, sizeof head) || !body.Count(slotBytes, slots) || !body.Items(slotKeys, slots) ||
        !body.Count(vertexBytes, vertices) || !body.Items(mesh.vertices, vertices * 3) ||
        !body.Count(sizeof(DiskFace), faces) || !body.Items(diskFaces, faces))
        return 0;
    mesh.faces.reserve(diskFaces.size());
    for (const DiskFace& face : diskFaces)
        mesh.faces.push_back({face.a, face.b, face.c});
    return 1;
}

// The material count, then that many children; children other than CHUNK_MATERIAL are skipped.
int ReadMaterialList(ChunkFile& file, ChunkPayload& body, std::vector<ExchangeMaterial>& materials) {
    int32_t count = 0;
    if (!body.Count(smallestChunkBytes, count))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        ChunkHeader header{};
        if (!file.ReadChunkHeader(header))
            return 0;
        ChunkPayload child(file);
        ExchangeMaterial material{header.key, {}};
        if (!child.String(material.name, SIZE_MAX))
            return 0;
        if (header.id == CHUNK_MATERIAL)
            materials.push_back(material);
        file.EndChunk();
    }
    return 1;
}

} // namespace

int ReadExchangeScene(const char* path, ExchangeScene& scene, std::string& error) {
    ChunkFile file;
    if (!file.Open(path, 0)) {
        error = std::string("cannot open the exchange file ") + path;
        return 0;
    }
    for (;;) {
        ChunkHeader header{};
        if (!file.ReadChunkHeader(header)) {
            if (header.id == CHUNK_END)
                return 1;
            error = std::string("the exchange file ") + path +
                    " is incomplete: it does not end with the end chunk";
            return 0;
        }
        ChunkPayload body(file);
        std::string name;
        int read = body.String(name, SIZE_MAX);
        if (read && header.id == CHUNK_MESH) {
            scene.meshes.push_back({header.key, name, {}, {}});
            read = ReadMesh(body, scene.meshes.back());
        } else if (read && header.id == CHUNK_MATERIAL_LIST) {
            read = ReadMaterialList(file, body, scene.materials);
        }
        if (!read) {
            error = "the exchange file's chunk " + std::to_string(header.id) + " \"" + name +
                    "\" is shorter than its fields say";
            return 0;
        }
        file.EndChunk();
    }
}
