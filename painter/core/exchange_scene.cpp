#include "painter/core/exchange_scene.h"

#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/exchange/exchange_contract.h"

#include <bit>

// Payload fields are little-endian and are read straight into memory.
static_assert(std::endian::native == std::endian::little, "the painter runs on little-endian machines");

namespace {

// The body of one open chunk: its name, then the payload bytes that the header's size leaves. Every read
// is checked against what is left, so no count in a payload can make the reader run past its chunk or
// allocate more than the chunk holds.
class ChunkBody {
  public:
    ChunkBody(ChunkFile& file, const ChunkHeader& header) : file(file), left(header.size & 0xFFFFFFFFu) {}

    // The whole name, also one longer than the 255 bytes that ReadString takes at once.
    int ReadName(std::string& name) {
        name = file.ReadString();
        if (name.size() < 255)
            return Take(static_cast<int64_t>(name.size()) + 1);
        if (!Take(255))
            return 0;
        for (char c = 0;; name.push_back(c))
            if (!Read(&c, 1) || c == 0)
                return c == 0;
    }

    int Read(void* data, int64_t length) { return Take(length) && file.Read(data, static_cast<int>(length)); }

    template <class T> int ReadValue(T& value) { return Read(&value, sizeof value); }

    // A count of items of itemSize bytes each, all of which must fit in the rest of the chunk.
    int ReadCount(int64_t itemSize, int32_t& count) {
        return ReadValue(count) && count >= 0 && count * itemSize <= left;
    }

    template <class T> int ReadItems(std::vector<T>& items, int32_t count) {
        items.resize(static_cast<size_t>(count));
        return Read(items.data(), static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T)));
    }

  private:
    int Take(int64_t bytes) {
        if (bytes > left)
            return 0;
        left -= bytes;
        return 1;
    }

    ChunkFile& file;
    int64_t left;
};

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
int ReadMesh(ChunkBody& body, ExchangeMesh& mesh) {
    unsigned char head[transformBytes + parentBytes];
    int32_t slots = 0, vertices = 0, faces = 0;
    std::vector<uint32_t> slotKeys;
    std::vector<DiskFace> diskFaces;
    if (!body.Read(head, sizeof head) || !body.ReadCount(slotBytes, slots) ||
        !body.ReadItems(slotKeys, slots) || !body.ReadCount(vertexBytes, vertices) ||
        !body.ReadItems(mesh.vertices, vertices * 3) || !body.ReadCount(sizeof(DiskFace), faces) ||
        !body.ReadItems(diskFaces, faces))
        return 0;
    mesh.faces.reserve(diskFaces.size());
    for (const DiskFace& face : diskFaces)
        mesh.faces.push_back({face.a, face.b, face.c});
    return 1;
}

// The material count, then that many children; children other than CHUNK_MATERIAL are skipped.
int ReadMaterialList(ChunkFile& file, ChunkBody& body, std::vector<ExchangeMaterial>& materials) {
    int32_t count = 0;
    if (!body.ReadCount(smallestChunkBytes, count))
        return 0;
    for (int32_t i = 0; i < count; ++i) {
        ChunkHeader header{};
        if (!file.ReadChunkHeader(header))
            return 0;
        ChunkBody child(file, header);
        ExchangeMaterial material{header.key, {}};
        if (!child.ReadName(material.name))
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
        ChunkBody body(file, header);
        std::string name;
        int read = body.ReadName(name);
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
