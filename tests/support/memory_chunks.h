// ISave and ILoad over memory for tests: one level of chunks, each a 16-bit id and its bytes, so that
// a test can read what an object saved and hand it chunks of its own making.
#pragma once

#include "max.h"

#include <list>
#include <string>
#include <vector>

struct MemoryChunk {
    USHORT id;
    std::vector<unsigned char> data;
};

class MemorySave : public ISave {
  public:
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) override;
    IOResult WriteCString(const char* str) override;

    std::vector<MemoryChunk> chunks;
    int open = 0; // chunks begun and not ended; nesting is not supported
    // The write (Write or WriteCString) that fails, counting from 1, as on a full disk: it writes
    // nothing and returns IO_ERROR. 0: none fails.
    int failingWrite = 0;
    int writes = 0;
};

class MemoryLoad : public ILoad {
  public:
    explicit MemoryLoad(std::vector<MemoryChunk> chunks) : chunks(std::move(chunks)) {}
    IOResult OpenChunk() override;
    USHORT CurChunkID() override;
    IOResult CloseChunk() override;
    IOResult Read(void* buf, ULONG nbytes, ULONG* nread) override;
    IOResult ReadCStringChunk(char** buf) override;

  private:
    std::vector<MemoryChunk> chunks;
    size_t next = 0;     // the chunk OpenChunk opens next
    size_t position = 0; // read position inside the open chunk
    bool isOpen = false;
    std::list<std::string> strings; // handed out by ReadCStringChunk, valid as long as the loader
};

// A chunk whose bytes are the given values laid end to end, as they lie in memory.
template <class... T> MemoryChunk ChunkOf(USHORT id, const T&... values) {
    MemoryChunk chunk{id, {}};
    (chunk.data.insert(chunk.data.end(), reinterpret_cast<const unsigned char*>(&values),
                       reinterpret_cast<const unsigned char*>(&values) + sizeof values),
     ...);
    return chunk;
}
