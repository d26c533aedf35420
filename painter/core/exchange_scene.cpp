/*
 * Reads an exchange chunk file into an ExchangeScene. ReadExchangeScene walks the top-level chunks
 * until the end chunk, reads each chunk's name, then hands CHUNK_MESH payloads to ReadMesh and
 * CHUNK_MATERIAL_LIST payloads to ReadMaterialList, which reads nested child headers from the same
 * file. Each chunk is closed with EndChunk whether or not its fields were read. FaceMaterials
 * later resolves each face's material through the mesh's slots.
 */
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

// Faces are read in bulk as raw records, so this layout must match the 16 bytes on disk.
struct DiskFace {
    uint32_t a, b, c, flags;
};
static_assert(sizeof(DiskFace) == 16, "a face is 16 bytes on disk");

const int transformBytes = 48;
const int parentBytes = 4;
const int slotBytes = 4;
const int vertexBytes = 12;
const int cornerBytes = 36;                           // u, v, w of three corners
// Passed to Count as the least bytes one material child can take.
const int smallestChunkBytes = CHUNK_HEADER_SIZE + 1; // header and the empty name

// The CHUNK_MESH payload: slots, vertices, faces and their texture corners (a mesh without faces may end
// after the face count).
int ReadMesh(ChunkPayload& body, ExchangeMesh& mesh) {
    unsigned char head[transformBytes + parentBytes];
    int32_t slots = 0, vertices = 0, faces = 0, textureFaces = 0;
    std::vector<DiskFace> diskFaces;
    // The reads follow the payload's order; the vertex count is per vertex, so three floats are
    // read for each one.
    if (!body.Read(head, sizeof head) || !body.Count(slotBytes, slots) || !body.Items(mesh.slots, slots) ||
        !body.Count(vertexBytes, vertices) || !body.Items(mesh.vertices, vertices * 3) ||
        !body.Count(sizeof(DiskFace), faces) || !body.Items(diskFaces, faces))
        return 0;
    // The texture corner count is only present after at least one face, which lets a faceless mesh
    // end after its face count.
    if (faces > 0 && (!body.Count(cornerBytes, textureFaces) || !body.Items(mesh.uvw, textureFaces * 9)))
        return 0;
    // A corner count that differs from the face count (say 8 for 10 faces) drops all corners, so
    // uvw is either empty or holds exactly nine floats per face.
    if (textureFaces != faces)
        mesh.uvw.clear();
    mesh.faces.reserve(diskFaces.size());
    for (const DiskFace& face : diskFaces)
        mesh.faces.push_back({face.a, face.b, face.c, face.flags >> 16});
    return 1;
}

// The CHUNK_MATERIAL payload up to the shader flag: diffuse colour, amount, map state and texture,
// specular colour, amount, map state and texture, shader flag.
int ReadMaterialHead(ChunkPayload& body, ExchangeMaterial& material) {
    // The amounts, map states, specular colour and specular texture are read only to move past
    // them; amount and state are overwritten.
    float amount = 0, specular[3];
    int32_t state = 0, shader = 0;
    std::string specularTexture;
    const int read = body.Field(material.diffuse) && body.Field(amount) && body.Field(state) &&
                     body.String(material.diffuseTexture, SIZE_MAX) && body.Field(specular) &&
                     body.Field(amount) && body.Field(state) && body.String(specularTexture, SIZE_MAX) &&
                     body.Field(shader);
    material.metal = shader != 0;
    return read;
}

// The material count, then that many children; children other than CHUNK_MATERIAL are skipped.
int ReadMaterialList(ChunkFile& file, ChunkPayload& body, std::vector<ExchangeMaterial>& materials) {
    int32_t count = 0;
    if (!body.Count(smallestChunkBytes, count))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        // Each child is a full chunk with its own header and name inside the list's payload;
        // non-material children are still read up to their name.
        ChunkHeader header{};
        if (!file.ReadChunkHeader(header))
            return 0;
        ChunkPayload child(file);
        ExchangeMaterial material;
        material.key = header.key;
        if (!child.String(material.name, SIZE_MAX))
            return 0;
        if (header.id == CHUNK_MATERIAL && !ReadMaterialHead(child, material))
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
    if (!file.Open(path, ChunkFile::ForReading)) {
        error = std::string("cannot open the exchange file ") + path;
        return 0;
    }
    for (;;) {
        ChunkHeader header{};
        // A failed header read is the normal end only when it stops at the end chunk; any other
        // failure means the file was cut short.
        if (!file.ReadChunkHeader(header)) {
            if (header.id == CHUNK_END)
                return 1;
            error = std::string("the exchange file ") + path +
                    " is incomplete: it does not end with the end chunk";
            return 0;
        }
        ChunkPayload body(file);
        std::string name;
        // Every top-level chunk begins with its name, read before dispatch so the error message
        // can name the chunk.
        int read = body.String(name, SIZE_MAX);
        if (read && header.id == CHUNK_MESH) {
            ExchangeMesh& mesh = scene.meshes.emplace_back();
            mesh.key = header.key, mesh.name = name;
            read = ReadMesh(body, mesh);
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

std::vector<uint64_t> FaceMaterials(const ExchangeScene& scene, const ExchangeMesh& mesh) {
    // Slot value 0 means no material; otherwise the first scene material whose key's low 32 bits
    // match fills the slot.
    std::vector<uint64_t> slotMaterials(mesh.slots.size(), 0);
    for (size_t s = 0; s < mesh.slots.size(); ++s)
        for (const ExchangeMaterial& material : scene.materials)
            if (mesh.slots[s] != 0 && static_cast<uint32_t>(material.key) == mesh.slots[s]) {
                slotMaterials[s] = material.key;
                break;
            }
    std::vector<uint64_t> keys(mesh.faces.size(), 0);
    if (!slotMaterials.empty())
        for (size_t f = 0; f < mesh.faces.size(); ++f)
            keys[f] = slotMaterials[mesh.faces[f].materialId % slotMaterials.size()];
    return keys;
}
