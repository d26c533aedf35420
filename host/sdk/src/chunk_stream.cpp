// In-memory chunk streams. The reader checks every chunk header against the chunk that holds it
// and never reads past the end of the chunk that is open.
#include "chunk_stream.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>

namespace {
// A chunk header is a 2-byte id followed by a 4-byte size, both little-endian, and the size counts
// these 6 bytes as well.
const std::size_t headerSize = 6;

using Count = unsigned long long;
constexpr Count never = std::numeric_limits<Count>::max();
std::atomic<Count> writesCounted{0};
std::atomic<Count> failingWrite{never};

// Whether the next write of a scene file is the one the switch makes fail.
bool WriteFails() {
    // Every call counts, and only the call whose number equals the target fails: with the target
    // at 3, calls 1 and 2 pass, call 3 fails, and later calls pass again.
    return writesCounted.fetch_add(1) + 1 == failingWrite.load();
}
} // namespace

void SetHostWriteFailureAt(unsigned long long n) {
    // The target is set to never before the count is reset, so a write made between these steps
    // cannot match a target that is out of date. Passing 0 turns the switch off.
    failingWrite.store(never);
    writesCounted.store(0);
    failingWrite.store(n ? n : never);
}

void ChunkWriter::BeginChunk(USHORT id) {
    // The header's offset is recorded and the size is written as zeros; EndChunk fills it in once
    // the chunk's length is known.
    open.push_back(bytes.size());
    bytes.push_back(std::uint8_t(id));
    bytes.push_back(std::uint8_t(id >> 8));
    bytes.insert(bytes.end(), 4, 0);
}

void ChunkWriter::EndChunk() {
    // Chunks opened below `floor` belong to the code that set up the WriterScope, so the callee's
    // extra EndChunk calls do nothing.
    if (int(open.size()) <= floor)
        return;
    std::size_t start = open.back();
    open.pop_back();
    // The size runs from the header's start to the current end, so an id followed by 10 data bytes
    // gives 16, and an empty chunk gives 6.
    std::uint32_t size = std::uint32_t(bytes.size() - start);
    for (int i = 0; i < 4; i++)
        bytes[start + 2 + i] = std::uint8_t(size >> (8 * i));
}

IOResult ChunkWriter::Write(const void* buf, ULONG nbytes, ULONG* nwrit) {
    const std::uint8_t* p = static_cast<const std::uint8_t*>(buf);
    if (nwrit)
        *nwrit = 0;
    // A null buffer with bytes to write, or the failure switch, marks the writer failed and
    // appends nothing.
    if ((!p && nbytes) || WriteFails()) {
        failed = true;
        return IO_ERROR;
    }
    try {
        if (nbytes)
            bytes.insert(bytes.end(), p, p + nbytes);
    } catch (const std::bad_alloc&) {
        failed = true;
        return IO_ERROR;
    }
    if (nwrit)
        *nwrit = nbytes;
    return IO_OK;
}

IOResult ChunkWriter::WriteCString(const char* str) {
    ULONG n;
    const char* text = str ? str : "";
    // A null string is written as the empty string, which is a single zero byte.
    return Write(text, ULONG(std::strlen(text) + 1), &n);
}

void ChunkWriter::Release(int depth) {
    while (int(open.size()) > depth)
        EndChunk();
}

ChunkReader::ChunkReader(const std::uint8_t* bytes, std::size_t n, std::size_t start)
    : data(bytes), size(n), pos(std::min(start, n)) {}

IOResult ChunkReader::OpenChunk() {
    std::size_t end = End();
    if (pos == end)
        return IO_END;
    // Fewer than 6 bytes left before the enclosing end means the header is cut off.
    if (end - pos < headerSize) {
        damaged = true;
        return IO_ERROR;
    }
    USHORT id = USHORT(data[pos] | (data[pos + 1] << 8));
    std::uint32_t chunkSize = 0;
    for (int i = 0; i < 4; i++)
        chunkSize |= std::uint32_t(data[pos + 2 + i]) << (8 * i);
    // This keeps every open chunk inside its parent. With 20 bytes left in the parent, a header
    // claiming 30 is damaged, and so is one claiming 4.
    if (chunkSize < headerSize || chunkSize > end - pos) {
        damaged = true;
        return IO_ERROR;
    }
    open.push_back({id, pos + chunkSize});
    pos += headerSize;
    return IO_OK;
}

USHORT ChunkReader::CurChunkID() {
    // This returns 0 when no chunk is open above the scope's floor, so a callee cannot see the id
    // of a chunk it was not given.
    return int(open.size()) > floor ? open.back().id : 0;
}

IOResult ChunkReader::CloseChunk() {
    if (int(open.size()) <= floor)
        return IO_ERROR;
    // The reader jumps to the chunk's end however much of the chunk was read.
    pos = open.back().end;
    open.pop_back();
    return IO_OK;
}

void ChunkReader::CloseTo(int depth) {
    while (int(open.size()) > depth) {
        pos = open.back().end;
        open.pop_back();
    }
}

IOResult ChunkReader::Read(void* buf, ULONG nbytes, ULONG* nread) {
    // A short chunk gives a partial copy and IO_ERROR: asking for 8 bytes with 5 left copies 5 and
    // reports 5.
    std::size_t n = std::min<std::size_t>(nbytes, Remaining());
    if (!buf)
        n = 0;
    if (n)
        std::memcpy(buf, data + pos, n);
    pos += n;
    if (nread)
        *nread = ULONG(n);
    return n == nbytes ? IO_OK : IO_ERROR;
}

IOResult ChunkReader::ReadCStringChunk(char** buf) {
    if (!buf)
        return IO_ERROR;
    const char* text = reinterpret_cast<const char*>(data + pos);
    std::size_t n = Remaining();
    // The string takes the rest of the chunk up to the first zero, or all of it when there is
    // none. It is stored in a list, so pointers handed out earlier stay valid as more strings are
    // added.
    strings.emplace_back(text, std::find(text, text + n, '\0'));
    pos += n;
    *buf = strings.back().data();
    return IO_OK;
}

void WriteChunk(ISave* isave, USHORT id, const void* data, ULONG size) {
    ULONG n;
    isave->BeginChunk(id);
    // The result is ignored; a failed write shows through the writer's Failed.
    isave->Write(data, size, &n);
    isave->EndChunk();
}

bool ReadExact(ILoad* iload, void* data, ULONG size) {
    ULONG n = 0;
    return iload->Read(data, size, &n) == IO_OK && n == size;
}

std::size_t LoadRemaining(ILoad* iload) {
    ChunkReader* reader = dynamic_cast<ChunkReader*>(iload);
    return reader ? reader->Remaining() : 0;
}
