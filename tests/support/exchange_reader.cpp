/*
 * Parses exchange files into trees of chunks for tests. ParseChunks walks a byte range header by
 * header: each 24-byte header gives id, reserved word, key and body size, and the body opens with
 * a zero-terminated name followed by payload. A CHUNK_MATERIAL_LIST keeps only four payload bytes
 * and parses the rest as nested chunks. ParseExchangeFile runs the walk over the whole file, then
 * checks that CHUNK_END is the last top-level chunk and appears nowhere else. PayloadReader is a
 * cursor that decodes little-endian fields from one payload in order, recording a test failure and
 * yielding zeros past its end.
 */
#include "exchange_reader.h"

#include "quillex/exchange/chunk_ids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

// Header layout: id (4 bytes), reserved (4), key (8), body size (8), each little-endian.
const size_t headerSize = 24;

// Builds the value from the highest byte down, so the byte at offset ends up least significant;
// bytes 01 02 00 00 with count 4 give 0x0201. The caller must ensure count bytes exist.
uint64_t LittleEndian(const Bytes& bytes, size_t offset, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
    return value;
}

// Parses the chunks in [begin, end) into `out`; returns an error text or "".
std::string ParseChunks(const Bytes& bytes, size_t begin, size_t end, std::vector<ExchangeChunk>& out) {
    size_t at = begin;
    while (at < end) {
        // Fewer than 24 bytes left cannot hold a header, so a trailing fragment is an error rather
        // than being ignored.
        if (end - at < headerSize)
            return "truncated header at " + std::to_string(at);
        ExchangeChunk chunk;
        chunk.id = static_cast<uint32_t>(LittleEndian(bytes, at, 4));
        chunk.reserved = static_cast<uint32_t>(LittleEndian(bytes, at + 4, 4));
        chunk.key = LittleEndian(bytes, at + 8, 8);
        chunk.size = LittleEndian(bytes, at + 16, 8);
        const size_t bodyStart = at + headerSize;
        // The body must hold at least the name's terminator and must fit inside the enclosing
        // range, which for nested chunks ends at the parent's body end rather than the file's.
        if (chunk.size < 1 || chunk.size > end - bodyStart)
            return "chunk " + std::to_string(chunk.id) + " at " + std::to_string(at) + " has size " +
                   std::to_string(chunk.size) + " beyond its container";
        const size_t chunkEnd = bodyStart + static_cast<size_t>(chunk.size);
        // Searching only inside the body keeps a missing terminator from running into the next
        // chunk.
        const void* zero = memchr(bytes.data() + bodyStart, 0, chunkEnd - bodyStart);
        if (!zero)
            return "chunk " + std::to_string(chunk.id) + " has an unterminated name";
        const size_t nameEnd = static_cast<size_t>(static_cast<const unsigned char*>(zero) - bytes.data());
        chunk.name.assign(bytes.begin() + static_cast<long>(bodyStart),
                          bytes.begin() + static_cast<long>(nameEnd));
        size_t payloadEnd = chunkEnd;
        // A material list's payload is one 4-byte field after the name, and what follows it is
        // parsed as children; with fewer than four bytes after the name, all of them are payload
        // and no children are parsed.
        if (chunk.id == CHUNK_MATERIAL_LIST && chunkEnd - (nameEnd + 1) >= 4)
            payloadEnd = nameEnd + 1 + 4;
        chunk.payload.assign(bytes.begin() + static_cast<long>(nameEnd + 1),
                             bytes.begin() + static_cast<long>(payloadEnd));
        if (payloadEnd < chunkEnd) {
            // An error inside the children aborts the whole parse with that child's message.
            const std::string error = ParseChunks(bytes, payloadEnd, chunkEnd, chunk.children);
            if (!error.empty())
                return error;
        }
        out.push_back(std::move(chunk));
        // The next header starts right after this body: a chunk at 0 with size 10 puts the next
        // one at 34.
        at = chunkEnd;
    }
    return "";
}

} // namespace

Bytes ReadFileBytes(const std::string& path) {
    // A path that cannot be opened yields an empty vector, which ParseExchangeFile reports as
    // holding no chunk.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ExchangeFile ParseExchangeFile(const Bytes& bytes) {
    ExchangeFile file;
    file.error = ParseChunks(bytes, 0, bytes.size(), file.chunks);
    // On a chunk error the chunks parsed before the fault are still returned with it.
    if (!file.error.empty())
        return file;
    for (size_t i = 0; i < file.chunks.size(); ++i) {
        const bool last = i + 1 == file.chunks.size();
        // A chunk fails the check when it is CHUNK_END but not last, or last but not CHUNK_END.
        if ((file.chunks[i].id == CHUNK_END) != last)
            file.error = last ? "the file does not end with CHUNK_END" : "chunks follow CHUNK_END";
    }
    // An empty byte range parses without error in ParseChunks, so the empty case needs its own
    // check.
    if (file.chunks.empty())
        file.error = "the file holds no chunk";
    return file;
}

ExchangeFile ReadExchangeFile(const std::string& path) {
    return ParseExchangeFile(ReadFileBytes(path));
}

// The pointers refer into file.chunks, so they are valid only while file lives unchanged; children
// are not searched.
std::vector<const ExchangeChunk*> ChunksWithId(const ExchangeFile& file, uint32_t id) {
    std::vector<const ExchangeChunk*> found;
    for (const ExchangeChunk& chunk : file.chunks)
        if (chunk.id == id)
            found.push_back(&chunk);
    return found;
}

bool PayloadReader::Take(void* out, size_t length) {
    // On overrun the output is zero-filled and the cursor jumps to the end, so every later read
    // also fails and yields zeros.
    if (Remaining() < length) {
        ADD_FAILURE() << "payload read of " << length << " bytes at offset " << offset << " passes its end ("
                      << bytes.size() << " bytes)";
        memset(out, 0, length);
        offset = bytes.size();
        return false;
    }
    memcpy(out, bytes.data() + offset, length);
    offset += length;
    return true;
}

uint32_t PayloadReader::U32() {
    unsigned char raw[4];
    Take(raw, 4);
    // raw[3] is widened to uint32_t before the shift by 24 so its top bit does not land in an
    // int's sign bit.
    return static_cast<uint32_t>(raw[0] | raw[1] << 8 | raw[2] << 16 | static_cast<uint32_t>(raw[3]) << 24);
}

int32_t PayloadReader::I32() {
    // Reinterprets the bits as two's complement: bytes FF FF FF FF give -1.
    return static_cast<int32_t>(U32());
}

float PayloadReader::F32() {
    const uint32_t bits = U32();
    float value;
    // memcpy carries the bit pattern over instead of converting the integer's value.
    memcpy(&value, &bits, 4);
    return value;
}

std::array<float, 3> PayloadReader::Vec3() {
    // Braced-list elements are evaluated left to right, so x, y, z come in payload order.
    return {F32(), F32(), F32()};
}

std::array<float, 12> PayloadReader::Transform() {
    std::array<float, 12> values;
    // Twelve floats in payload order, matching ByteWriter::Transform's four rows of three.
    for (float& value : values)
        value = F32();
    return values;
}

std::string PayloadReader::String() {
    std::string text;
    while (offset < bytes.size() && bytes[offset] != 0)
        text.push_back(static_cast<char>(bytes[offset++]));
    // Without a terminator the cursor stays at the end and the partial text is returned after the
    // failure is recorded.
    if (offset >= bytes.size()) {
        ADD_FAILURE() << "unterminated string in payload";
        return text;
    }
    // Steps past the terminator so the next field starts right after it.
    ++offset;
    return text;
}

std::array<float, 12> IdentityTransform() {
    // Three axis rows of the identity followed by a zero translation row.
    return {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
}
