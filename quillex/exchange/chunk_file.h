#pragma once

#include "exchange_contract.h"

#include <cstdint>
#include <cstdio>
#include <memory>

// The header that starts every chunk (CHUNK_HEADER_SIZE bytes). On disk the fields are little-endian in
// this order, with no padding; ChunkFile encodes and decodes them field by field.
struct ChunkHeader {
    uint32_t id;
    uint32_t reserved; // written as zero, ignored when read
    uint64_t key;      // the writer's value (node key, holder index, material identity or 0)
    uint64_t size;     // bytes after the header up to the chunk's end; readers use the low 32 bits
};
static_assert(sizeof(ChunkHeader) == CHUNK_HEADER_SIZE, "ChunkHeader has the size of the header on disk");

// Chunked binary file over a stdio stream, in write mode or in read mode.
//
// A chunk is its header, its zero-terminated name, then payload bytes and nested chunks (at most 16
// open at a time). A writer writes each header with size 0 and back-patches the size in EndChunk; Close
// ends every open chunk and appends the end chunk (CHUNK_END). A reader reads a header, the name, as
// much payload as it understands, and EndChunk moves to the chunk's end. All results are 1 for success
// and 0 for refusal or failure.
//
// A writer gathers the bytes in a buffer of its own and hands them to the file in large blocks; a size
// is back-patched in the buffer while its chunk's start is still there, and in the file otherwise. A
// writer that closes leaves its buffer to the next writer that opens, as memory already in use.
//
// File positions are signed 32-bit, so a file holds at most 2,147,483,647 bytes. A writer that cannot
// write a byte (disk full, failed seek, failed close, or a file that would grow past that limit) stops
// writing: later writes are refused, Failed() says so and Close returns 0. A reader ends the file at
// any header whose chunk would end before its own header does, past the 32-bit limit, or past the end of
// the chunk it is nested in; it never moves backwards over a header it has read. It reads only the bytes
// that the file had when it was opened: a header that starts at or past that size ends the file.
class ChunkFile {
  public:
    ChunkFile() = default;
    ~ChunkFile(); // closes an open file like Close()
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;

    // How Open opens a file; the values are the mode flag that callers have always passed.
    enum Mode : int { ForReading = 0, ForWriting = 1 };

    // Opens path for writing ("w+b", created or truncated) or for reading ("rb"). Refused while a file
    // is open.
    int Open(const char* path, Mode mode);
    // A writer ends the open chunks and writes the end chunk first; 0 when anything failed to reach the
    // file. The stream is closed in every case.
    int Close();

    // Writer: starts a chunk; name may be null for an empty name. Names are cut at CHUNK_STRING_LIMIT
    // (254) bytes.
    int BeginChunk(uint32_t id, uint64_t key, const char* name);
    // Writer: back-patches the innermost chunk's size. Reader: moves to the innermost chunk's end.
    int EndChunk();
    // Writer: payload bytes, inside a chunk only.
    int Write(const void* data, int length);
    // Writer: 32-bit floats, each one that is not finite written as 0.0.
    int WriteFloats(const float* values, int count);
    // Writer: room for `length` payload bytes in the writer's buffer, which count as written and which
    // the caller fills in before its next call on the file, so that large records need not be copied
    // there from elsewhere. The room has no alignment. Null, with nothing written, when the writer has
    // no buffer, the length is a quarter of the buffer or more (such blocks go to the file without a
    // copy through Write) or the bytes would not be written; Write then takes them or refuses them.
    unsigned char* PayloadRoom(int length);
    // Writer: whether a write, seek or close has failed since Open.
    bool Failed() const { return failed; }

    // Reader: reads the next header and opens its chunk. Returns 0 and closes the file at the end chunk
    // (header filled in), at the end of the file (or of its size at Open) and at a malformed header;
    // returns 0 and reads nothing while 16 chunks are open.
    int ReadChunkHeader(ChunkHeader& header);
    // Reader: exactly length bytes or 0. Does not stop at the chunk's end: callers read only the fields
    // the chunk holds, or read through a ChunkPayload, which does stop there.
    int Read(void* data, int length);
    // Reader: the bytes left in the innermost open chunk, up to its end or to the end of the file,
    // whichever comes first; 0 when no chunk is open.
    int64_t BytesLeft() const;
    // Reader: the next zero-terminated string, at most 255 bytes of it, in a buffer that the next call
    // overwrites.
    const char* ReadString();

  protected:
    // The largest file the 32-bit positions can address. Lowered by tests to reach it cheaply.
    int64_t sizeLimit = 2147483647;

  private:
    int Put(const void* data, int64_t length);
    // Writer: hands the buffered bytes to the file, also after a failure (they were accepted before it).
    int Flush();
    int PatchSize(int64_t mark, uint64_t size);
    int SeekTo(int64_t target);

    FILE* file = nullptr;
    int depth = 0;
    int32_t marks[16] = {}; // writer: position of the size field; reader: position after the chunk
    bool writing = false;
    bool failed = false;
    int64_t position = 0; // tracked, so that no operation needs ftell
    int64_t fileSize = 0; // reader: the size of the file when it was opened
    // Writer: the bytes from position - buffered on, not yet in the file; no buffer when it could not be
    // allocated, and then every write goes straight to the file.
    std::unique_ptr<unsigned char[]> buffer;
    int64_t bufferSize = 0;
    int64_t buffered = 0;
    char name[256] = {};
};
