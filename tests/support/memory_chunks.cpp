/*
 * Keeps saved chunks as a flat list of ids and byte vectors and reads such a list back chunk by
 * chunk. MemorySave accepts writes only while exactly one chunk is open and can fail a chosen
 * write. MemoryLoad opens chunks strictly in list order, one at a time, resetting the read
 * position on each open.
 */
#include "memory_chunks.h"

#include <algorithm>
#include <cstring>

void MemorySave::BeginChunk(USHORT id) {
    // Each BeginChunk appends a new chunk, even inside another, so writes go to the latest one.
    chunks.push_back({id, {}});
    ++open;
}

void MemorySave::EndChunk() {
    --open;
}

IOResult MemorySave::Write(const void* buf, ULONG nbytes, ULONG* nwrit) {
    *nwrit = 0;
    // Writes fail outside a chunk or inside a nested one; only writes inside a single open chunk
    // are counted, so failingWrite 2 fails the second.
    if (open != 1 || ++writes == failingWrite)
        return IO_ERROR;
    const auto* bytes = static_cast<const unsigned char*>(buf);
    chunks.back().data.insert(chunks.back().data.end(), bytes, bytes + nbytes);
    *nwrit = nbytes;
    return IO_OK;
}

IOResult MemorySave::WriteCString(const char* str) {
    ULONG written = 0;
    return Write(str, ULONG(std::strlen(str) + 1), &written);
}

IOResult MemoryLoad::OpenChunk() {
    // IO_END both while a chunk is already open and once the list is used up.
    if (isOpen || next == chunks.size())
        return IO_END;
    isOpen = true;
    position = 0;
    return IO_OK;
}

USHORT MemoryLoad::CurChunkID() {
    return isOpen ? chunks[next].id : 0;
}

IOResult MemoryLoad::CloseChunk() {
    if (!isOpen)
        return IO_ERROR;
    isOpen = false;
    ++next;
    return IO_OK;
}

IOResult MemoryLoad::Read(void* buf, ULONG nbytes, ULONG* nread) {
    *nread = 0;
    if (!isOpen)
        return IO_ERROR;
    const std::vector<unsigned char>& data = chunks[next].data;
    // A short read copies what is left and returns IO_ERROR: asking for 4 bytes with 2 remaining
    // yields 2.
    const size_t count = std::min<size_t>(nbytes, data.size() - position);
    if (count > 0)
        std::memcpy(buf, data.data() + position, count);
    position += count;
    *nread = ULONG(count);
    return count == nbytes ? IO_OK : IO_ERROR;
}

IOResult MemoryLoad::ReadCStringChunk(char** buf) {
    if (!isOpen)
        return IO_ERROR;
    const std::vector<unsigned char>& data = chunks[next].data;
    // The text up to its terminator, or all of the chunk when it has none.
    const auto end = std::find(data.begin(), data.end(), 0);
    // A list, so earlier strings keep their addresses as more are added.
    strings.emplace_back(data.begin(), end);
    *buf = strings.back().data();
    return IO_OK;
}
