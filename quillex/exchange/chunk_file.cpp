#include "chunk_file.h"

#include "chunk_ids.h"
#include "exchange_contract.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const int maxDepth = 16;
const int sizeFieldOffset = 16;
// Readers read one field per call; a large buffer keeps that to a copy from memory.
const size_t streamBufferSize = 1 << 16;
// Writers write one field per call too, and large batches of records; their own buffer keeps the fields
// to a copy into memory and the system calls to one per mebibyte.
const int64_t writeBufferSize = 1 << 20;
// The buffer of the writer that closed last, for the next writer. A buffer of new memory costs a page
// fault for each of its pages when it is first filled; under Wine, whose heap gives blocks of more than
// 64 KiB back to the system when they are freed, that was about 5 ms for every file written.
std::atomic<unsigned char*> spareBuffer{nullptr};

void EncodeLittleEndian(unsigned char* out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

uint64_t DecodeLittleEndian(const unsigned char* in, int bytes) {
    uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | in[i];
    return value;
}

// The size of a file just opened for reading, the stream left at its start. Taken as a 64-bit position
// in both builds (a long has 32 bits on Windows, where a file of 4 GiB and more would wrap); a file whose
// size cannot be taken counts as reaching the 32-bit limit.
int64_t SizeOf(FILE* file) {
#ifdef _WIN32
    const int64_t size = _fseeki64(file, 0, SEEK_END) == 0 ? _ftelli64(file) : -1;
#else
    const int64_t size = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
#endif
    rewind(file);
    return size < 0 ? INT32_MAX : size;
}

} // namespace

ChunkFile::~ChunkFile() {
    Close();
}

int ChunkFile::Open(const char* path, Mode mode) {
    const bool writing = mode == ForWriting;
    if (file || !path)
        return 0;
    file = fopen(path, writing ? "w+b" : "rb");
    if (!file)
        return 0;
    if (writing) {
        buffer.reset(spareBuffer.exchange(nullptr));
        if (!buffer)
            buffer.reset(new (std::nothrow) unsigned char[writeBufferSize]);
        bufferSize = buffer ? writeBufferSize : 0;
    }
    // A writer's blocks need no second copy in the stream.
    setvbuf(file, nullptr, writing ? _IONBF : _IOFBF, writing ? 0 : streamBufferSize);
    fileSize = writing ? 0 : SizeOf(file);
    this->writing = writing;
    buffered = 0;
    depth = 0;
    failed = false;
    position = 0;
    return 1;
}

int ChunkFile::Close() {
    if (!file)
        return 0;
    if (writing) {
        while (depth > 0)
            EndChunk();
        BeginChunk(CHUNK_END, 0, nullptr);
        EndChunk();
        Flush();
    }
    if (fclose(file) != 0 && writing)
        failed = true;
    if (buffer)
        delete[] spareBuffer.exchange(buffer.release());
    bufferSize = 0;
    file = nullptr;
    depth = 0;
    return !failed;
}

int ChunkFile::BeginChunk(uint32_t id, uint64_t key, const char* chunkName) {
    if (!file || !writing || depth >= maxDepth)
        return 0;
    unsigned char header[CHUNK_HEADER_SIZE] = {};
    EncodeLittleEndian(header, id, 4);
    EncodeLittleEndian(header + 8, key, 8);
    if (!Put(header, CHUNK_HEADER_SIZE))
        return 0;
    marks[depth++] = static_cast<int32_t>(position - CHUNK_HEADER_SIZE + sizeFieldOffset);
    if (!chunkName)
        chunkName = "";
    const int64_t length = static_cast<int64_t>(strnlen(chunkName, CHUNK_STRING_LIMIT));
    return Put(chunkName, length) && Put("", 1);
}

int ChunkFile::EndChunk() {
    if (depth < 1)
        return 0;
    const int64_t mark = marks[--depth];
    if (!writing) {
        if (SeekTo(mark))
            return 1;
        Close();
        return 0;
    }
    return PatchSize(mark, static_cast<uint64_t>(position - mark - 8));
}

int ChunkFile::Write(const void* data, int length) {
    if (!writing || depth < 1 || length < 0)
        return 0;
    return Put(data, length);
}

int ChunkFile::WriteFloats(const float* values, int count) {
    float cleaned[16];
    for (int done = 0; done < count;) {
        const int n = count - done < 16 ? count - done : 16;
        for (int i = 0; i < n; ++i)
            cleaned[i] = std::isfinite(values[done + i]) ? values[done + i] : 0.0f;
        if (!Write(cleaned, n * 4))
            return 0;
        done += n;
    }
    return 1;
}

unsigned char* ChunkFile::PayloadRoom(int length) {
    if (!writing || depth < 1 || length < 0 || failed || length >= bufferSize / 4 ||
        position + length > sizeLimit)
        return nullptr;
    if (length > bufferSize - buffered && !Flush())
        return nullptr;
    unsigned char* room = buffer.get() + buffered;
    buffered += length;
    position += length;
    return room;
}

int ChunkFile::ReadChunkHeader(ChunkHeader& header) {
    if (!file || writing || depth >= maxDepth)
        return 0;
    // Only the bytes the file had when it was opened are read: a file that never ends (a device such
    // as /dev/zero, where every 24 zero bytes are a header) ends there too.
    if (position >= fileSize) {
        Close();
        return 0;
    }
    const int64_t start = position;
    unsigned char bytes[CHUNK_HEADER_SIZE];
    const size_t got = fread(bytes, 1, CHUNK_HEADER_SIZE, file);
    position += static_cast<int64_t>(got);
    if (got != CHUNK_HEADER_SIZE) {
        Close();
        return 0;
    }
    header.id = static_cast<uint32_t>(DecodeLittleEndian(bytes, 4));
    header.reserved = static_cast<uint32_t>(DecodeLittleEndian(bytes + 4, 4));
    header.key = DecodeLittleEndian(bytes + 8, 8);
    header.size = DecodeLittleEndian(bytes + 16, 8);
    // The end must be a 32-bit position (a size that wraps it would point back before this header) and
    // must lie within the enclosing chunk, so that ending chunks never moves back over a header.
    const int64_t end = start + CHUNK_HEADER_SIZE + (header.size & 0xFFFFFFFFu);
    const bool malformed = end > sizeLimit || (depth > 0 && end > marks[depth - 1]);
    if (malformed || header.id == CHUNK_END) {
        Close();
        return 0;
    }
    marks[depth++] = static_cast<int32_t>(end);
    return 1;
}

int ChunkFile::Read(void* data, int length) {
    if (writing || depth < 1 || length < 0)
        return 0;
    const size_t got = fread(data, 1, static_cast<size_t>(length), file);
    position += static_cast<int64_t>(got);
    return got == static_cast<size_t>(length);
}

int64_t ChunkFile::BytesLeft() const {
    if (!file || writing || depth < 1)
        return 0;
    const int64_t end = marks[depth - 1] < fileSize ? marks[depth - 1] : fileSize;
    return end > position ? end - position : 0;
}

const char* ChunkFile::ReadString() {
    int length = 0;
    while (file && !writing && length < 255) {
        const int c = fgetc(file);
        if (c == EOF)
            break;
        ++position;
        if (c == 0)
            break;
        name[length++] = static_cast<char>(c);
    }
    name[length] = 0;
    return name;
}

int ChunkFile::Put(const void* data, int64_t length) {
    if (failed)
        return 0;
    if (position + length > sizeLimit) {
        failed = true;
        return 0;
    }
    // Blocks of a quarter of the buffer and more go to the file without a copy, after what is buffered.
    const bool direct = length >= bufferSize / 4;
    if ((direct || length > bufferSize - buffered) && !Flush())
        return 0;
    if (direct) {
        if (fwrite(data, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            failed = true;
            return 0;
        }
    } else {
        memcpy(buffer.get() + buffered, data, static_cast<size_t>(length));
        buffered += length;
    }
    position += length;
    return 1;
}

int ChunkFile::Flush() {
    const size_t length = static_cast<size_t>(buffered);
    buffered = 0;
    if (length > 0 && fwrite(buffer.get(), 1, length, file) != length)
        failed = true;
    return !failed;
}

int ChunkFile::PatchSize(int64_t mark, uint64_t size) {
    if (failed)
        return 0;
    unsigned char field[8];
    EncodeLittleEndian(field, size, 8);
    const int64_t bufferStart = position - buffered;
    if (mark >= bufferStart) {
        memcpy(buffer.get() + (mark - bufferStart), field, 8);
        return 1;
    }
    // Everything before the buffer is in the file, and the file stands at its end.
    if (fseek(file, static_cast<long>(mark), SEEK_SET) != 0 || fwrite(field, 1, 8, file) != 8 ||
        fseek(file, static_cast<long>(bufferStart), SEEK_SET) != 0) {
        failed = true;
        return 0;
    }
    return 1;
}

int ChunkFile::SeekTo(int64_t target) {
    if (failed)
        return 0;
    if (target != position && fseek(file, static_cast<long>(target), SEEK_SET) != 0) {
        failed = true;
        return 0;
    }
    position = target;
    return 1;
}
