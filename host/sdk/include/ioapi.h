// Scene file input and output as objects see it: nested chunks with 16-bit ids.
#pragma once

#include "max_types.h"

class ISave : public MaxHeapOperators {
  public:
    virtual ~ISave() {}
    virtual void BeginChunk(USHORT id) = 0;
    virtual void EndChunk() = 0;
    virtual IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) = 0;
    // Writes a zero-terminated narrow string, terminator included, as the whole of the chunk's data.
    virtual IOResult WriteCString(const char* str) = 0;
};

class ILoad : public MaxHeapOperators {
  public:
    virtual ~ILoad() {}
    // Enters the next chunk of the current level; IO_END when the level has no more chunks.
    virtual IOResult OpenChunk() = 0;
    virtual USHORT CurChunkID() = 0;
    virtual IOResult CloseChunk() = 0;
    // Reads from the open chunk; never reads past its end (*nread tells how much was read).
    virtual IOResult Read(void* buf, ULONG nbytes, ULONG* nread) = 0;
    // Reads the open chunk's data as a string; the buffer stays owned by the loader.
    virtual IOResult ReadCStringChunk(char** buf) = 0;
};
