// Walks any input with the chunk reader as the exchange and return file readers do: header, name, a
// field or two of payload, nested chunks behind a count, EndChunk. The walk must end and stay inside
// the file whatever the headers say.
#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Walk(ChunkFile& reader, uint32_t count) {
    ChunkHeader header;
    for (uint32_t i = 0; i < count && reader.ReadChunkHeader(header); ++i) {
        if (strlen(reader.ReadString()) > 255)
            abort();
        unsigned char field[12];
        if (reader.Read(field, 4)) {
            // Material lists nest their children behind a count; any chunk with an odd key does here too,
            // so that nesting under every id is explored.
            if (header.id == CHUNK_MATERIAL_LIST || (header.key & 1))
                Walk(reader, field[0] | field[1] << 8 | field[2] << 16 | uint32_t(field[3]) << 24);
            else
                reader.Read(field, sizeof field);
        }
        reader.EndChunk();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("chunks");
    ChunkFile reader;
    if (!reader.Open(file.Hold(data, size).c_str(), ChunkFile::ForReading))
        abort();
    Walk(reader, UINT32_MAX);
    reader.Close();
    return 0;
}
