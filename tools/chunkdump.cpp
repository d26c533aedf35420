// chunkdump: prints the chunk tree of an exchange file or a return file, one chunk a line, children
// indented under their material list:
//   CHUNK_MESH (2) key 0x7ff612340000 size 70 name "Box01" payload 64
// Exits 0 when the file ends with its end chunk, 1 when it cannot be opened or ends without one.
#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* ChunkName(uint32_t id) {
    switch (id) {
    case CHUNK_LIGHT:
        return "CHUNK_LIGHT";
    case CHUNK_CAMERA:
        return "CHUNK_CAMERA";
    case CHUNK_MESH:
        return "CHUNK_MESH";
    case CHUNK_MATERIAL:
        return "CHUNK_MATERIAL";
    case CHUNK_INSTANCE:
        return "CHUNK_INSTANCE";
    case CHUNK_MATERIAL_LIST:
        return "CHUNK_MATERIAL_LIST";
    case CHUNK_ENVIRONMENT:
        return "CHUNK_ENVIRONMENT";
    case CHUNK_VIEW:
        return "CHUNK_VIEW";
    case CHUNK_NULL:
        return "CHUNK_NULL";
    case CHUNK_RETURN_UV:
        return "CHUNK_RETURN_UV";
    case CHUNK_RETURN_MATERIAL:
        return "CHUNK_RETURN_MATERIAL";
    case CHUNK_END:
        return "CHUNK_END";
    default:
        return "unknown";
    }
}

// The whole name: ReadString hands out at most 255 bytes a call.
std::string ReadName(ChunkFile& reader) {
    std::string name;
    const char* part;
    do {
        part = reader.ReadString();
        name += part;
    } while (strlen(part) == 255);
    return name;
}

// Prints up to count chunks at this level; returns the last header read, which tells why the file ended.
void Dump(ChunkFile& reader, ChunkHeader& header, uint32_t count, int level) {
    for (uint32_t i = 0; i < count; ++i) {
        header.id = UINT32_MAX;
        if (!reader.ReadChunkHeader(header))
            return;
        const std::string name = ReadName(reader);
        const uint64_t size = header.size & 0xFFFFFFFFu;
        std::printf("%*s%s (%u) key 0x%llx size %llu name \"%s\" payload %lld\n", 2 * level, "",
                    ChunkName(header.id), header.id, static_cast<unsigned long long>(header.key),
                    static_cast<unsigned long long>(size), name.c_str(),
                    static_cast<long long>(size) - static_cast<long long>(name.size() + 1));
        unsigned char children[4];
        if (header.id == CHUNK_MATERIAL_LIST && reader.Read(children, 4)) {
            Dump(reader, header,
                 children[0] | children[1] << 8 | children[2] << 16 |
                     static_cast<uint32_t>(children[3]) << 24,
                 level + 1);
        }
        reader.EndChunk();
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: chunkdump FILE\n");
        return 2;
    }
    ChunkFile reader;
    if (!reader.Open(argv[1], 0)) {
        std::fprintf(stderr, "chunkdump: cannot open %s\n", argv[1]);
        return 1;
    }
    ChunkHeader header = {};
    Dump(reader, header, UINT32_MAX, 0);
    if (header.id != CHUNK_END) {
        std::fprintf(stderr, "chunkdump: %s ends without an end chunk (truncated or malformed header)\n",
                     argv[1]);
        return 1;
    }
    std::printf("CHUNK_END (%u)\n", CHUNK_END);
    return 0;
}
