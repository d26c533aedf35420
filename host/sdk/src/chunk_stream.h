// The host's chunked streams behind ISave and ILoad: a chunk is a 16-bit id, a 32-bit size that
// counts its own 6-byte header, and its data (which may be further chunks). Both work in memory;
// the scene file moves the bytes to and from disk in one piece.
#pragma once

#include "hostapi.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class ChunkWriter : public ISave {
  public:
    void BeginChunk(USHORT id) override;
    void EndChunk() override;
    IOResult Write(const void* buf, ULONG nbytes, ULONG* nwrit) override;
    IOResult WriteCString(const char* str) override;

    // Code handed the stream (an object's Save) cannot close chunks opened before `Guard`;
    // `Release` closes what it left open.
    int Guard() const { return int(open.size()); }
    void Release(int depth);
    const std::vector<std::uint8_t>& Bytes() const { return bytes; }
    // Whether a write failed (memory ran out, or the write-failure switch of hostapi.h): the bytes
    // then lack what that write was given.
    bool Failed() const { return failed; }

  private:
    std::vector<std::uint8_t> bytes;
    bool failed = false;
    std::vector<std::size_t> open;
    int floor = 0;
    friend struct WriterScope;
};

// Gives a callee the writer with the chunks open so far out of its reach.
struct WriterScope {
    ChunkWriter& writer;
    int saved;
    explicit WriterScope(ChunkWriter& w) : writer(w), saved(w.floor) { w.floor = w.Guard(); }
    ~WriterScope() {
        writer.Release(writer.floor);
        writer.floor = saved;
    }
};

class ChunkReader : public ILoad {
  public:
    // `bytes` stays owned by the caller and must outlive the reader.
    ChunkReader(const std::uint8_t* bytes, std::size_t size, std::size_t start);
    IOResult OpenChunk() override;
    USHORT CurChunkID() override;
    IOResult CloseChunk() override;
    IOResult Read(void* buf, ULONG nbytes, ULONG* nread) override;
    IOResult ReadCStringChunk(char** buf) override;

    // Bytes left in the open chunk (or in the stream at the top level).
    std::size_t Remaining() const { return End() - pos; }
    // True once a chunk header was found that does not fit where it stands.
    bool Damaged() const { return damaged; }
    int Depth() const { return int(open.size()); }
    void CloseTo(int depth);

  private:
    struct Open {
        USHORT id;
        std::size_t end;
    };
    std::size_t End() const { return open.empty() ? size : open.back().end; }
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
    std::vector<Open> open;
    int floor = 0;
    bool damaged = false;
    std::list<std::string> strings;
    friend struct ReaderScope;
};

// Gives a callee the reader inside the chunk open now: it can neither leave it nor close it.
struct ReaderScope {
    ChunkReader& reader;
    int saved;
    explicit ReaderScope(ChunkReader& r) : reader(r), saved(r.floor) { r.floor = r.Depth(); }
    ~ReaderScope() {
        reader.CloseTo(reader.floor);
        reader.floor = saved;
    }
};

// Small helpers for hostcore's own data.
void WriteChunk(ISave* isave, USHORT id, const void* data, ULONG size);
template <class T> void WriteValue(ISave* isave, const T& value) {
    ULONG n;
    isave->Write(&value, sizeof(T), &n);
}
// Reads exactly size bytes; false when the open chunk holds fewer.
bool ReadExact(ILoad* iload, void* data, ULONG size);
template <class T> bool ReadValue(ILoad* iload, T& value) {
    return ReadExact(iload, &value, sizeof(T));
}
// Bytes left in the open chunk of a host loader (0 for any other loader).
std::size_t LoadRemaining(ILoad* iload);

// Runs `each` on every chunk of the current level; IO_ERROR when a chunk is damaged or `each`
// refuses one.
template <class F> IOResult ForEachChunk(ILoad* iload, F each) {
    IOResult res;
    while ((res = iload->OpenChunk()) == IO_OK) {
        bool ok = each(iload->CurChunkID());
        iload->CloseChunk();
        if (!ok)
            return IO_ERROR;
    }
    return res == IO_END ? IO_OK : IO_ERROR;
}

// Reads the chunks of the current level and hands the record of each chunk `id` to `apply`;
// IO_ERROR when such a chunk holds less than a record.
template <class R, class F> IOResult LoadRecord(ILoad* iload, USHORT id, F apply) {
    return ForEachChunk(iload, [&](USHORT chunk) {
        R record;
        if (chunk != id)
            return true;
        if (!ReadValue(iload, record))
            return false;
        apply(record);
        return true;
    });
}
