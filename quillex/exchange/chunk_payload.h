#pragma once

#include "chunk_file.h"

#include <cstdint>
#include <string>
#include <vector>

// Reads the payload of the chunk that a ChunkFile reader has open: fields, strings and counted arrays,
// never past the chunk's end nor past the end of the file. Once a read does not fit, it and every later
// read fail, so a run of reads needs one check; the chunk's end is then still reached with EndChunk.
// Fields are read as they lie in the file (little-endian). Every read returns 1 when it fitted, 0 when
// it did not.
class ChunkPayload {
  public:
    explicit ChunkPayload(ChunkFile& file) : file(file) {}

    // Exactly length bytes.
    int Read(void* data, int64_t length);
    template <class T> int Field(T& value) { return Read(&value, sizeof value); }
    // A zero-terminated string of at most limit characters whose zero lies within the chunk.
    int String(std::string& text, size_t limit);
    // A 32-bit count of items of itemSize bytes each, refused when negative or when the items would not
    // fit in the rest of the chunk.
    int Count(int64_t itemSize, int32_t& count);
    // count items of T, read as they lie in the file.
    template <class T> int Items(std::vector<T>& items, int32_t count) {
        if (!Fits(static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T))))
            return 0;
        items.resize(static_cast<size_t>(count));
        return Read(items.data(), static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(T)));
    }
    // The bytes left in the chunk.
    int64_t Left() const { return file.BytesLeft(); }

  private:
    // Whether length more bytes lie within the chunk; once not, never again.
    bool Fits(int64_t length);

    ChunkFile& file;
    bool ok = true;
};
