// A reader of exchange files for tests: the file as a tree of chunks with their raw payload bytes,
// parsed straight from the bytes (independently of ChunkFile), and a cursor to decode payload fields.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<unsigned char>;

struct ExchangeChunk {
    uint32_t id = 0;
    uint32_t reserved = 0;
    uint64_t key = 0;
    uint64_t size = 0;                   // the header's size field
    std::string name;                    // without its terminating zero
    Bytes payload;                       // the bytes after the name, up to the first nested chunk
    std::vector<ExchangeChunk> children; // nested chunks (only CHUNK_MATERIAL_LIST has them)
};

struct ExchangeFile {
    std::vector<ExchangeChunk> chunks; // top-level chunks, CHUNK_END included
    std::string error;                 // empty when the file was well formed
};

Bytes ReadFileBytes(const std::string& path);
// Parses a whole exchange file. error names the first fault: a size that does not match, a name
// without terminator, bytes after the end chunk, a missing end chunk.
ExchangeFile ParseExchangeFile(const Bytes& bytes);
ExchangeFile ReadExchangeFile(const std::string& path);

// The top-level chunks with this id, in file order.
std::vector<const ExchangeChunk*> ChunksWithId(const ExchangeFile& file, uint32_t id);

// Reads little-endian fields from a payload one after the other. Reading past the end records a
// failure of the running test and yields zeros.
class PayloadReader {
  public:
    explicit PayloadReader(Bytes bytes) : bytes(std::move(bytes)) {}
    uint32_t U32();
    int32_t I32();
    float F32();
    std::array<float, 3> Vec3();
    std::array<float, 12> Transform();
    std::string String();
    size_t Offset() const { return offset; }
    size_t Remaining() const { return bytes.size() - offset; }

  private:
    bool Take(void* out, size_t length);
    Bytes bytes;
    size_t offset = 0;
};

// The 12 floats of an identity transform.
std::array<float, 12> IdentityTransform();
