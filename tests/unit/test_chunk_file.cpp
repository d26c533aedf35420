/*
 * Tests ChunkFile in both directions. A writer lays down 24-byte headers (id, four zero bytes,
 * key, size), each followed by a zero-terminated name, patches every size once its chunk ends, and
 * finishes the file with a 25-byte end chunk. A reader walks the same layout back, descending into
 * nested chunks and skipping to each chunk's end. Expected files are built by hand with Chunk,
 * Append and operator+, and the fixture gives every test a fresh temporary file that Store fills
 * and Contents reads back. Parameter tables cover exact layouts, truncated and malformed input,
 * ChunkPayload's bounded field reads, and writers that hit a size limit or a full device.
 */
#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/exchange/chunk_payload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Builds the number from the most significant byte down, shifting each one in below the last.
// bytes.at turns an offset past the end into an exception, which gtest reports as a failure,
// instead of a read out of bounds.
uint64_t LittleEndian(const Bytes& bytes, size_t offset, int count) {
    uint64_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | bytes.at(offset + i);
    return value;
}

// Least significant byte first, the order that LittleEndian reads back and every header field is
// checked in.
void Append(Bytes& bytes, uint64_t value, int count) {
    for (int i = 0; i < count; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A header followed by an empty name, as a writer lays them down.
Bytes Chunk(uint32_t id, uint64_t key, uint64_t size) {
    // Always 25 bytes: id, four zero bytes, key, size and the name's lone zero. The size is taken
    // as given, so a well-formed chunk needs 1 for the name plus its payload and children, e.g. 13
    // for a 12-byte payload.
    Bytes bytes;
    Append(bytes, id, 4);
    Append(bytes, 0, 4);
    Append(bytes, key, 8);
    Append(bytes, size, 8);
    bytes.push_back(0);
    return bytes;
}

// Takes a by value and appends to that copy, so neither operand changes; this is what lets
// expected files be written as one sum.
template <class T> std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The terminator a writer appends on Close: CHUNK_END, key 0, and size 1 for its empty name.
const Bytes endChunk = Chunk(CHUNK_END, 0, 1);

// Reads top-level chunks and descends into material lists as exchange readers do: name, count, that many
// children. Returns the ids in the order read.
void Walk(ChunkFile& reader, std::vector<uint32_t>& ids, uint32_t count) {
    // The loop stops after count chunks or as soon as ReadChunkHeader returns 0, which it also
    // does on the end chunk, so that id is never recorded. A material list's first four payload
    // bytes are read little-endian as its child count and bound the nested Walk. EndChunk then
    // skips whatever part of the chunk went unread.
    ChunkHeader header;
    for (uint32_t i = 0; i < count && reader.ReadChunkHeader(header); ++i) {
        ids.push_back(header.id);
        reader.ReadString();
        unsigned char children[4];
        if (header.id == CHUNK_MATERIAL_LIST && reader.Read(children, 4))
            Walk(reader, ids, static_cast<uint32_t>(LittleEndian(Bytes(children, children + 4), 0, 4)));
        reader.EndChunk();
    }
}

class ChunkFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test's name plus a steady-clock stamp keep this directory apart from other tests and
        // from earlier runs; TearDown removes it with everything inside.
        const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        dir = std::filesystem::temp_directory_path() /
              (std::string("chunk_file_") + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
               "_" + std::to_string(stamp));
        std::filesystem::create_directories(dir);
        path = (dir / "file.bin").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    Bytes Contents() const {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Replaces the file with hand-made bytes. The stream is closed when this returns, before any
    // reader opens the file.
    void Store(const Bytes& bytes) const {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The reader is closed: it refuses to read and can be opened again.
    void ExpectClosed(ChunkFile& reader) const {
        // Open can only succeed here if the reader already closed itself, since Open on an object
        // whose file is still open is refused.
        ChunkHeader header;
        unsigned char byte;
        EXPECT_EQ(0, reader.ReadChunkHeader(header));
        EXPECT_EQ(0, reader.Read(&byte, 1));
        EXPECT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    }

    std::filesystem::path dir;
    std::string path;
};

// ---- Writer: byte layout -------------------------------------------------------------------------------

struct HeaderAt {
    // Where a header should sit in the written file, and the field values it should carry there.
    size_t offset;
    uint32_t id;
    uint64_t key;
    uint64_t size;
};

struct LayoutCase {
    const char* name;
    void (*write)(ChunkFile&);
    // The whole file, including the trailing 25-byte end chunk.
    size_t fileSize;
    std::vector<HeaderAt> headers;
};

// Only the first twelve bytes are nonzero; the rest of the 64 are zero.
const unsigned char payload[64] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};

const LayoutCase layoutCases[] = {
    {"OpenThenClose", [](ChunkFile&) {}, 25, {{0, CHUNK_END, 0, 1}}},
    {"UnnamedChunkWithTwelveBytes",
     [](ChunkFile& f) {
         // A null name is written as a lone zero: 24 + 1 + 12 = 37 bytes, size 13.
         f.BeginChunk(CHUNK_ENVIRONMENT, 0, nullptr);
         f.Write(payload, 12);
         f.EndChunk();
     },
     37 + 25,
     {{0, CHUNK_ENVIRONMENT, 0, 13}, {37, CHUNK_END, 0, 1}}},
    {"FiveCharacterNameAndFortyEightBytes",
     [](ChunkFile& f) {
         // The key is stored least significant byte first. "Box01" takes six bytes with its zero,
         // so the size is 6 + 48 = 54 and the chunk ends at 24 + 54 = 78.
         f.BeginChunk(CHUNK_MESH, 0x1122334455667788u, "Box01");
         f.Write(payload, 48);
         f.EndChunk();
     },
     78 + 25,
     {{0, CHUNK_MESH, 0x1122334455667788u, 54}, {78, CHUNK_END, 0, 1}}},
    {"CountAndTwoNestedChunks",
     [](ChunkFile& f) {
         // The list is 24 + 1 + 4 = 29 bytes up to its first child, and each empty material adds
         // 25. It ends at 79, so its size is 79 - 24 = 55.
         f.BeginChunk(CHUNK_MATERIAL_LIST, 0, nullptr);
         f.Write(payload, 4);
         f.BeginChunk(CHUNK_MATERIAL, 1, nullptr);
         f.EndChunk();
         f.BeginChunk(CHUNK_MATERIAL, 2, nullptr);
         f.EndChunk();
         f.EndChunk();
     },
     79 + 25,
     {{0, CHUNK_MATERIAL_LIST, 0, 55},
      {29, CHUNK_MATERIAL, 1, 1},
      {54, CHUNK_MATERIAL, 2, 1},
      {79, CHUNK_END, 0, 1}}},
    {"CloseEndsThreeOpenChunksInnermostFirst",
     [](ChunkFile& f) {
         // No EndChunk at all, so Close ends the three chunks from the inside out. The light at 53
         // is 24 + 1 + 4 = 29 bytes, ends at 82 and gets size 5. The null chunk at 28 then gets 82
         // - 28 - 24 = 30, and the mesh gets 82 - 24 = 58.
         f.BeginChunk(CHUNK_MESH, 7, "a");
         f.Write(payload, 2);
         f.BeginChunk(CHUNK_NULL, 8, nullptr);
         f.BeginChunk(CHUNK_LIGHT, 9, nullptr);
         f.Write(payload, 4);
     },
     82 + 25,
     {{0, CHUNK_MESH, 7, 58}, {28, CHUNK_NULL, 8, 30}, {53, CHUNK_LIGHT, 9, 5}, {82, CHUNK_END, 0, 1}}},
    {"SeventeenthNestedChunkRefused",
     [](ChunkFile& f) {
         // Sixteen levels are accepted, each adding 25 bytes, 400 in all. The refused seventeenth
         // writes nothing, not even its name, so the end chunk follows at 400 and the outermost
         // size is 400 - 24 = 376.
         for (int i = 0; i < 16; ++i)
             EXPECT_EQ(1, f.BeginChunk(CHUNK_NULL, i, nullptr));
         EXPECT_EQ(0, f.BeginChunk(CHUNK_NULL, 16, "not written"));
     },
     16 * 25 + 25,
     {{0, CHUNK_NULL, 0, 16 * 25 - 24}, {375, CHUNK_NULL, 15, 1}, {400, CHUNK_END, 0, 1}}},
    {"WriteAndEndChunkOutsideChunksRefused",
     [](ChunkFile& f) {
         // With no chunk open there is nothing to count bytes into, so both calls are refused. The
         // file is only the end chunk, and the test below still expects Close to succeed with
         // Failed false.
         EXPECT_EQ(0, f.Write(payload, 4));
         EXPECT_EQ(0, f.EndChunk());
     },
     25,
     {{0, CHUNK_END, 0, 1}}},
};

// Lets gtest show a case by its name instead of a byte dump of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) {
    *out << c.name;
}

class ChunkLayoutTest : public ChunkFileTest, public ::testing::WithParamInterface<LayoutCase> {};

// Beyond the listed fields, every header must have zeros in its four bytes after the id, and every
// file must end in exactly the 25 end-chunk bytes.
TEST_P(ChunkLayoutTest, WritesHeadersWithBackPatchedSizesAndEndChunkLast) {
    const LayoutCase& c = GetParam();
    ChunkFile writer;
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    c.write(writer);
    EXPECT_EQ(1, writer.Close());
    EXPECT_FALSE(writer.Failed());

    const Bytes bytes = Contents();
    ASSERT_EQ(c.fileSize, bytes.size());
    for (const HeaderAt& h : c.headers) {
        SCOPED_TRACE(h.offset);
        EXPECT_EQ(h.id, LittleEndian(bytes, h.offset, 4));
        EXPECT_EQ(0u, LittleEndian(bytes, h.offset + 4, 4));
        EXPECT_EQ(h.key, LittleEndian(bytes, h.offset + 8, 8));
        EXPECT_EQ(h.size, LittleEndian(bytes, h.offset + 16, 8));
    }
    EXPECT_EQ(endChunk, Bytes(bytes.end() - 25, bytes.end()));
}

// The name generator makes each case's name part of the test's name, so the names must be distinct
// valid identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ChunkLayoutTest, ::testing::ValuesIn(layoutCases),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// Bytes 0, 7, 14, ... of a given length, different at every offset that matters here.
Bytes Pattern(size_t length, int seed) {
    // Byte i is (7i + seed) mod 256. Since 7 is odd, a run repeats only every 256 bytes, so a
    // block shifted by fewer than that shows up as a difference.
    Bytes bytes(length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + seed);
    return bytes;
}

// Large files compared by their size and the offset of their first difference, not byte by byte.
void ExpectSameBytes(const Bytes& expected, const Bytes& written) {
    // Sizes are compared first so that mismatch, which walks written in step with expected, cannot
    // run past its end.
    ASSERT_EQ(expected.size(), written.size());
    const size_t firstDifference =
        size_t(std::mismatch(expected.begin(), expected.end(), written.begin()).first - expected.begin());
    EXPECT_EQ(expected.size(), firstDifference) << "the first byte that differs";
}

// The writer keeps a megabyte of the file in memory: chunks that start before it is handed to the file
// and end after, blocks larger than it and blocks that fill it piece by piece all keep their bytes, and
// every size reaches the header, in the buffer or already in the file.
TEST_F(ChunkFileTest, ChunksAndBlocksLargerThanTheWritersBufferKeepTheirBytesAndSizes) {
    // Measured against the one-megabyte buffer: large is 700 KiB, huge is 3 MiB, and 2000 pieces
    // of 600 bytes add 1.2 MB a little at a time. The mesh header therefore reaches the file long
    // before the mesh ends, and its size has to be patched there.
    const Bytes small = Pattern(5, 1), inner = Pattern(10, 2), large = Pattern(700 << 10, 3),
                few = Pattern(3, 4), huge = Pattern(3 << 20, 5), piece = Pattern(600, 6);
    const int pieces = 2000;
    ChunkFile writer;
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    writer.BeginChunk(CHUNK_MESH, 1, nullptr);
    writer.Write(small.data(), int(small.size()));
    writer.BeginChunk(CHUNK_NULL, 2, nullptr);
    writer.Write(inner.data(), int(inner.size()));
    writer.EndChunk();
    writer.Write(large.data(), int(large.size()));
    writer.BeginChunk(CHUNK_LIGHT, 3, nullptr);
    writer.Write(few.data(), int(few.size()));
    writer.Write(huge.data(), int(huge.size()));
    writer.EndChunk();
    for (int i = 0; i < pieces; ++i)
        writer.Write(piece.data(), int(piece.size()));
    EXPECT_EQ(1, writer.EndChunk());
    EXPECT_EQ(1, writer.Close());

    // The light holds its name byte, few and huge: 1 + 3 + 3145728. In the mesh, the null chunk
    // counts as 25 + 10 (header, name and payload) and the light as 24 + lightSize, since
    // lightSize already holds its name byte.
    const uint64_t lightSize = 1 + few.size() + huge.size();
    const uint64_t meshSize =
        1 + small.size() + (25 + inner.size()) + large.size() + (24 + lightSize) + pieces * piece.size();
    Bytes expected = Chunk(CHUNK_MESH, 1, meshSize) + small + Chunk(CHUNK_NULL, 2, 1 + inner.size()) + inner +
                     large + Chunk(CHUNK_LIGHT, 3, lightSize) + few + huge;
    for (int i = 0; i < pieces; ++i)
        expected.insert(expected.end(), piece.begin(), piece.end());
    expected.insert(expected.end(), endChunk.begin(), endChunk.end());
    ExpectSameBytes(expected, Contents());
}

// Room handed out in the writer's buffer and filled afterwards lands where a Write of the same bytes would:
// pieces that fill the buffer several times over, between ordinary writes, inside nested chunks.
TEST_F(ChunkFileTest, PayloadRoomFilledInPlaceLandsWhereWrittenBytesWould) {
    const Bytes piece = Pattern(100000, 7), few = Pattern(3, 8);
    const int pieces = 40;
    ChunkFile writer;
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    writer.BeginChunk(CHUNK_MESH, 1, nullptr);
    writer.Write(few.data(), int(few.size()));
    writer.BeginChunk(CHUNK_NULL, 2, nullptr);
    for (int i = 0; i < pieces; ++i) {
        // Each 100000-byte room is filled before the writer's next call. The three-byte Write
        // after it shows whether the room was placed at the current end of the payload.
        unsigned char* room = writer.PayloadRoom(int(piece.size()));
        ASSERT_NE(nullptr, room);
        memcpy(room, piece.data(), piece.size());
        writer.Write(few.data(), int(few.size()));
    }
    EXPECT_EQ(1, writer.EndChunk());
    EXPECT_EQ(1, writer.EndChunk());
    EXPECT_EQ(1, writer.Close());

    // The null chunk holds its name byte and 40 rounds of 100000 + 3 bytes. The mesh adds its own
    // name byte, few and the null chunk's 24-byte header on top.
    const uint64_t innerSize = 1 + pieces * (piece.size() + few.size());
    Bytes expected =
        Chunk(CHUNK_MESH, 1, 1 + few.size() + 24 + innerSize) + few + Chunk(CHUNK_NULL, 2, innerSize);
    for (int i = 0; i < pieces; ++i)
        expected = expected + piece + few;
    expected = expected + endChunk;
    ExpectSameBytes(expected, Contents());
}

// Writers open at the same time each have a buffer of their own, also when one of them takes over the
// buffer that a closed writer left: every file holds only its own bytes.
TEST_F(ChunkFileTest, WritersOpenAtOnceKeepTheirBytesApart) {
    const std::string paths[3] = {path, (dir / "second.bin").string(), (dir / "third.bin").string()};
    const Bytes pieces[3] = {Pattern(5000, 1), Pattern(6000, 2), Pattern(7000, 3)};
    ChunkFile writers[3];
    const auto start = [&](int i) {
        ASSERT_EQ(1, writers[i].Open(paths[i].c_str(), ChunkFile::ForWriting));
        writers[i].BeginChunk(CHUNK_MESH, 0, nullptr);
    };
    const auto write = [&](int i) { writers[i].Write(pieces[i].data(), int(pieces[i].size())); };
    // Writer 0 closes while writer 1 still has a chunk open with bytes pending, and writer 2 opens
    // only after that. Writer 1 also writes once before and once after the others come and go.
    start(0);
    start(1);
    write(0);
    write(1);
    EXPECT_EQ(1, writers[0].Close());
    start(2);
    write(2);
    write(1);
    EXPECT_EQ(1, writers[1].Close());
    EXPECT_EQ(1, writers[2].Close());

    // How many times each writer wrote its piece, and so how often it repeats in that file.
    const int writes[3] = {1, 2, 1};
    for (int i = 0; i < 3; ++i) {
        Bytes expected = Chunk(CHUNK_MESH, 0, 1 + writes[i] * pieces[i].size());
        for (int k = 0; k < writes[i]; ++k)
            expected = expected + pieces[i];
        std::ifstream in(paths[i], std::ios::binary);
        EXPECT_EQ(expected + endChunk,
                  Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()))
            << paths[i];
    }
}

TEST_F(ChunkFileTest, NameAndPayloadFollowTheHeaderAsWritten) {
    ChunkFile writer;
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    writer.BeginChunk(CHUNK_CAMERA, 0x0102030405060708u, "Cam");
    writer.Write(payload, 3);
    writer.Close();

    // The header by hand: id, four zeros, the key least significant byte first, size 7 for "Cam"
    // with its zero plus three payload bytes, then the name and the payload.
    Bytes expected = {1, 0, 0, 0, 0, 0, 0, 0, 8,   7,   6,   5, 4, 3, 2, 1,
                      7, 0, 0, 0, 0, 0, 0, 0, 'C', 'a', 'm', 0, 1, 2, 3};
    EXPECT_EQ(expected + endChunk, Contents());
}

// Readers take at most 255 bytes of a name, its zero included: a longer name is cut at 254 bytes so that
// the payload after it stays where every reader looks for it.
TEST_F(ChunkFileTest, NamesAreCutAt254BytesAndThePayloadStaysInPlace) {
    // 253 and 254 fit whole. 255 and longer are cut to 254 characters plus the zero, so the size
    // never exceeds 254 + 1 + 4.
    for (size_t length : {253u, 254u, 255u, 300u, 5000u}) {
        SCOPED_TRACE(length);
        const std::string name(length, 'n');
        {
            // The writer goes out of scope at the block's end, and its destructor closes the file
            // before the reader opens it.
            ChunkFile writer;
            ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
            writer.BeginChunk(CHUNK_NULL, 1, name.c_str());
            writer.Write(payload, 4);
        }
        ChunkFile reader;
        ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
        ChunkHeader header;
        ASSERT_EQ(1, reader.ReadChunkHeader(header));
        EXPECT_EQ(std::string(reader.ReadString()), name.substr(0, 254));
        unsigned char field[4] = {};
        ASSERT_EQ(1, reader.Read(field, 4));
        EXPECT_EQ(Bytes(field, field + 4), Bytes(payload, payload + 4));
        EXPECT_EQ(header.size, std::min<size_t>(length, 254) + 1 + 4);
    }
}

TEST_F(ChunkFileTest, WriteFloatsWritesEveryNonFiniteValueAsZero) {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {
        1.5f, inf, -inf, std::numeric_limits<float>::quiet_NaN(), -0.25f, std::numeric_limits<float>::max()};
    // Puts a negative signalling NaN at every third position among small integers, so non-finite
    // values turn up at many offsets within the run.
    for (int i = 0; i < 30; ++i)
        values.push_back(i % 3 ? float(i) : -std::numeric_limits<float>::signaling_NaN());
    {
        ChunkFile writer;
        ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
        writer.BeginChunk(CHUNK_NULL, 0, nullptr);
        ASSERT_EQ(1, writer.WriteFloats(values.data(), int(values.size())));
    }
    const Bytes bytes = Contents();
    for (size_t i = 0; i < values.size(); ++i) {
        float written;
        // Values start at 25, past the header and the empty name. memcpy reads each float whatever
        // its alignment in the byte vector.
        std::memcpy(&written, &bytes[25 + 4 * i], 4);
        EXPECT_EQ(written, std::isfinite(values[i]) ? values[i] : 0.0f) << "value " << i;
    }
}

TEST_F(ChunkFileTest, DestructorClosesAndTerminatesTheFile) {
    {
        // Neither EndChunk nor Close is called: the destructor must end the mesh, patch its size
        // to 1 + 4 = 5 and append the end chunk.
        ChunkFile writer;
        ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
        writer.BeginChunk(CHUNK_MESH, 3, nullptr);
        writer.Write(payload, 4);
    }
    EXPECT_EQ(Chunk(CHUNK_MESH, 3, 5) + Bytes(payload, payload + 4) + endChunk, Contents());
}

TEST_F(ChunkFileTest, OpenWhileOpenIsRefusedAndLeavesTheOpenFileAlone) {
    const std::string other = (dir / "other.bin").string();
    ChunkFile writer;
    // Close on a writer never opened returns 0. Below, a second Open of either kind is refused
    // while the file is open, creates no other file, and leaves the chunk in progress intact.
    EXPECT_EQ(0, writer.Close());
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    writer.BeginChunk(CHUNK_MESH, 3, nullptr);
    EXPECT_EQ(0, writer.Open(other.c_str(), ChunkFile::ForWriting));
    EXPECT_EQ(0, writer.Open(path.c_str(), ChunkFile::ForReading));
    writer.Write(payload, 4);
    EXPECT_EQ(1, writer.Close());

    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_EQ(Chunk(CHUNK_MESH, 3, 5) + Bytes(payload, payload + 4) + endChunk, Contents());
    // A second Close also returns 0. An Open into a missing directory fails and leaves the object
    // free for the next Open.
    EXPECT_EQ(0, writer.Close());
    EXPECT_EQ(0, writer.Open((dir / "missing" / "file.bin").string().c_str(), ChunkFile::ForReading));
    EXPECT_EQ(1, writer.Open(other.c_str(), ChunkFile::ForWriting));
}

TEST_F(ChunkFileTest, WriterRefusesToReadAndReaderRefusesToWrite) {
    ChunkFile file;
    ASSERT_EQ(1, file.Open(path.c_str(), ChunkFile::ForWriting));
    file.BeginChunk(CHUNK_MESH, 0, "x");
    ChunkHeader header;
    unsigned char byte;
    EXPECT_EQ(0, file.ReadChunkHeader(header));
    EXPECT_EQ(0, file.Read(&byte, 1));
    // On a writer, ReadString gives an empty string. Once the object is reopened as a reader, the
    // refused BeginChunk and Write do not move the read position, so the name "x" still comes
    // next.
    EXPECT_STREQ("", file.ReadString());
    file.Close();

    ASSERT_EQ(1, file.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, file.ReadChunkHeader(header));
    EXPECT_EQ(0, file.BeginChunk(CHUNK_MESH, 0, nullptr));
    EXPECT_EQ(0, file.Write(payload, 1));
    EXPECT_STREQ("x", file.ReadString());
}

// ---- Reader --------------------------------------------------------------------------------------------

TEST_F(ChunkFileTest, ReaderDescendsReadsPartlyAndSkipsToEachChunkEnd) {
    // A little-endian child count of two, matching the two materials written inside the list.
    const unsigned char count[4] = {2, 0, 0, 0};
    ChunkFile writer;
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    writer.BeginChunk(CHUNK_ENVIRONMENT, 0, nullptr);
    writer.Write(payload, 12);
    writer.EndChunk();
    writer.BeginChunk(CHUNK_MATERIAL_LIST, 0, nullptr);
    writer.Write(count, 4);
    writer.BeginChunk(CHUNK_MATERIAL, 0xA, "red");
    writer.Write(payload, 4);
    writer.EndChunk();
    writer.BeginChunk(CHUNK_MATERIAL, 0xB, "blue");
    writer.Write(payload, 8);
    writer.EndChunk();
    writer.EndChunk();
    writer.BeginChunk(CHUNK_MESH, 0x1122334455667788u, "Box01");
    writer.Write(payload, 64);
    writer.EndChunk();
    ASSERT_EQ(1, writer.Close());

    ChunkFile reader;
    ChunkHeader header;
    unsigned char bytes[8] = {};
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(CHUNK_ENVIRONMENT, header.id);
    // The size counts from the end of the header, the name byte included: 1 + 12 = 13.
    EXPECT_EQ(13u, header.size);
    EXPECT_EQ(1, reader.EndChunk()); // skips name and payload unread

    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(CHUNK_MATERIAL_LIST, header.id);
    EXPECT_STREQ("", reader.ReadString());
    ASSERT_EQ(1, reader.Read(bytes, 4));
    EXPECT_EQ(2, bytes[0]);
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(0xAu, header.key);
    EXPECT_STREQ("red", reader.ReadString());
    ASSERT_EQ(1, reader.Read(bytes, 4));
    EXPECT_EQ(4, bytes[3]);
    // EndChunk after a partial read skips the rest of "red". The second material is ended without
    // reading even its name, and the next EndChunk leaves the list.
    EXPECT_EQ(1, reader.EndChunk());
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(0xBu, header.key);
    EXPECT_EQ(1, reader.EndChunk());
    EXPECT_EQ(1, reader.EndChunk());

    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(CHUNK_MESH, header.id);
    EXPECT_EQ(0x1122334455667788u, header.key);
    // "Box01" with its zero (6) plus 64 payload bytes.
    EXPECT_EQ(6u + 64u, header.size);
    EXPECT_STREQ("Box01", reader.ReadString());
    ASSERT_EQ(1, reader.Read(bytes, 2));
    EXPECT_EQ(1, reader.EndChunk());

    EXPECT_EQ(0, reader.ReadChunkHeader(header)); // the end chunk
    // ReadChunkHeader returned 0 on the end chunk but still filled in its id.
    EXPECT_EQ(CHUNK_END, header.id);
    ExpectClosed(reader);
}

TEST_F(ChunkFileTest, ReadOfFourBytesWithThreeLeftFails) {
    // The chunk claims four bytes after its header: the empty name and three payload bytes, which
    // is all the file holds. Read must refuse four instead of returning three.
    Store(Chunk(CHUNK_MESH, 0, 4) + Bytes{1, 2, 3});
    ChunkFile reader;
    ChunkHeader header;
    unsigned char bytes[4];
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_STREQ("", reader.ReadString());
    EXPECT_EQ(0, reader.Read(bytes, 4));
}

// ---- Reader: the payload of one chunk --------------------------------------------------------------

TEST_F(ChunkFileTest, BytesLeftFollowTheInnermostChunkAndStopAtTheFileEnd) {
    // A list holding one child with a 4-byte payload, then a mesh that claims 100 bytes but has 6.
    Store(Chunk(CHUNK_MATERIAL_LIST, 0, 1 + 25 + 4) + Chunk(CHUNK_MATERIAL, 7, 1 + 4) + Bytes{1, 2, 3, 4} +
          Chunk(CHUNK_MESH, 0, 100) + Bytes{5, 6, 7, 8, 9, 10});
    ChunkFile reader;
    ChunkHeader header;
    unsigned char bytes[4];
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    EXPECT_EQ(0, reader.BytesLeft()) << "no chunk open";
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    // BytesLeft counts from just after the header, name included, so the list shows its whole size
    // of 1 + 25 + 4.
    EXPECT_EQ(30, reader.BytesLeft());
    reader.ReadString();
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(5, reader.BytesLeft()) << "the child's own end";
    reader.ReadString();
    ASSERT_EQ(1, reader.Read(bytes, 3));
    // The child's five were its name and four bytes; the name and three of the bytes have been
    // read, so one remains.
    EXPECT_EQ(1, reader.BytesLeft());
    ASSERT_EQ(1, reader.EndChunk());
    EXPECT_EQ(0, reader.BytesLeft()) << "back in the list, at its end";
    ASSERT_EQ(1, reader.EndChunk());
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(7, reader.BytesLeft()) << "the empty name and 6 bytes are all the file holds";
}

TEST_F(ChunkFileTest, PayloadReadsFieldsUpToTheChunkEndAndFailsFromThereOn) {
    // The environment payload is its empty name, a little-endian 1 as a 32-bit field and two more
    // bytes. The view chunk after it puts bytes in the file past this chunk's end.
    Store(Chunk(CHUNK_ENVIRONMENT, 0, 1 + 6) + Bytes{1, 0, 0, 0, 2, 0} + Chunk(CHUNK_VIEW, 9, 1) + endChunk);
    ChunkFile reader;
    ChunkHeader header;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    ChunkPayload payload(reader);
    // Starts as "x" so that the check below shows String replaced it with the empty name.
    std::string name = "x";
    int32_t first = 0, second = 0;
    uint8_t byte = 0;
    EXPECT_TRUE(payload.String(name, 254));
    EXPECT_EQ("", name);
    EXPECT_TRUE(payload.Field(first));
    EXPECT_EQ(1, first);
    EXPECT_FALSE(payload.Field(second)) << "two bytes left in the chunk, more in the file";
    EXPECT_FALSE(payload.Field(byte)) << "a failed read fails every later one";
    // The failed reads consumed nothing, and the reader's own EndChunk still moves on to the view
    // chunk.
    EXPECT_EQ(2, payload.Left());
    ASSERT_EQ(1, reader.EndChunk());
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(CHUNK_VIEW, header.id);
    EXPECT_EQ(9u, header.key);
}

struct PayloadStringCase {
    std::string bytes; // the chunk's name and payload
    // The most characters accepted, zero not counted: "abc" passes with 3 and fails with 2.
    size_t limit;
    bool read;
    std::string text;
};

// The test follows each case's bytes with one zero that lies outside the chunk. The last case
// shows that String must not take that zero as a terminator.
const PayloadStringCase payloadStringCases[] = {
    {std::string("abc\0", 4), 3, true, "abc"},
    {std::string("abc\0", 4), 2, false, ""},
    {std::string("\0", 1), 0, true, ""},
    {std::string(300, 'n') + '\0', SIZE_MAX, true, std::string(300, 'n')},
    {std::string(254, 'n') + '\0', 254, true, std::string(254, 'n')},
    {std::string(255, 'n') + '\0', 254, false, ""},
    {"abc", 10, false, ""}, // the zero lies after the chunk's end
};

class PayloadStringTest : public ChunkFileTest, public ::testing::WithParamInterface<PayloadStringCase> {};

TEST_P(PayloadStringTest, TakesStringsUpToTheLimitWhoseZeroLiesInTheChunk) {
    const PayloadStringCase& c = GetParam();
    Store(Chunk(CHUNK_NULL, 0, 1 + c.bytes.size()) + Bytes(c.bytes.begin(), c.bytes.end()) + Bytes{0} +
          endChunk);
    ChunkFile reader;
    ChunkHeader header;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    reader.ReadString(); // the empty name that Chunk() writes
    ChunkPayload payload(reader);
    std::string text;
    EXPECT_EQ(c.read, payload.String(text, c.limit));
    if (c.read) {
        EXPECT_EQ(c.text, text);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PayloadStringTest, ::testing::ValuesIn(payloadStringCases));

struct PayloadCountCase {
    Bytes count;     // the 32-bit count as stored
    uint64_t size;   // the chunk size that the header claims
    size_t itemsLen; // item bytes actually in the file after the count
    bool read;
};

// Count(4, n) takes a 32-bit count only if n four-byte items fit in what is left of the chunk, and
// that is bounded in turn by the file's end. In the last case the header allows 400 bytes of
// items, but the file holds 8.
const PayloadCountCase payloadCountCases[] = {
    {{2, 0, 0, 0}, 1 + 4 + 8, 8, true},              // two 4-byte items, exactly the chunk
    {{0, 0, 0, 0}, 1 + 4, 0, true},                  // none
    {{3, 0, 0, 0}, 1 + 4 + 8, 8, false},             // one more than the chunk holds
    {{0xFF, 0xFF, 0xFF, 0xFF}, 1 + 4 + 8, 8, false}, // negative
    {{0, 0, 0, 0x10}, 1 + 4 + 8, 8, false},          // far past the chunk
    {{100, 0, 0, 0}, 1 + 4 + 400, 8, false},         // within the claimed size, past the file's end
};

class PayloadCountTest : public ChunkFileTest, public ::testing::WithParamInterface<PayloadCountCase> {};

TEST_P(PayloadCountTest, RefusesCountsWhoseItemsDoNotFitInTheChunk) {
    const PayloadCountCase& c = GetParam();
    Store(Chunk(CHUNK_MESH, 0, c.size) + c.count + Bytes(c.itemsLen, 0x11));
    ChunkFile reader;
    ChunkHeader header;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    reader.ReadString();
    ChunkPayload payload(reader);
    int32_t count = -7;
    std::vector<uint32_t> items;
    ASSERT_EQ(c.read, payload.Count(4, count));
    if (!c.read)
        return;
    ASSERT_TRUE(payload.Items(items, count));
    // The items are the 0x11 filler bytes read as 32-bit words, and after them the chunk is used
    // up exactly.
    EXPECT_EQ(std::vector<uint32_t>(static_cast<size_t>(count), 0x11111111u), items);
    EXPECT_EQ(0, payload.Left());
}

INSTANTIATE_TEST_SUITE_P(Cases, PayloadCountTest, ::testing::ValuesIn(payloadCountCases));

class ReadStringTest : public ChunkFileTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(ReadStringTest, ReturnsAtMost255BytesAndLeavesTheRestInTheStream) {
    std::string name;
    // Cycling letters, so a cut at the wrong position shows in the text that comes back.
    for (size_t i = 0; i < GetParam(); ++i)
        name += static_cast<char>('a' + i % 26);
    // Laid down by hand: writers cut names at 254 bytes, and a reader meets longer ones in files of others.
    Bytes chunk = Chunk(CHUNK_MESH, 0, name.size() + 2);
    // Chunk ends in the empty name's zero, so the name goes in before it and one payload byte
    // after. The size name + 2 covers the name, the zero and that byte.
    chunk.insert(chunk.end() - 1, name.begin(), name.end());
    chunk.push_back(payload[8]);
    Store(chunk + endChunk);

    ChunkFile reader;
    ChunkHeader header;
    unsigned char byte = 0;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    // At most 255 characters come back from one call. The rest of a longer name, or for exactly
    // 255 just its zero, comes back from a second call, and only then the payload byte.
    EXPECT_EQ(name.substr(0, 255), reader.ReadString());
    if (name.size() >= 255) {
        EXPECT_EQ(name.substr(255), reader.ReadString());
    }
    ASSERT_EQ(1, reader.Read(&byte, 1));
    EXPECT_EQ(payload[8], byte);
}

INSTANTIATE_TEST_SUITE_P(NameLengths, ReadStringTest, ::testing::Values(0, 1, 254, 255, 256, 300));

TEST_F(ChunkFileTest, ReadStringStopsAtTheEndOfTheFile) {
    // Two bytes and no zero: ReadString returns what it found before the file's end, and a further
    // call returns an empty string.
    Store(Bytes{'a', 'b'});
    ChunkFile reader;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    EXPECT_STREQ("ab", reader.ReadString());
    EXPECT_STREQ("", reader.ReadString());
}

// ---- Reader: truncated and malformed input ------------------------------------------------------------

struct InputCase {
    const char* name;
    Bytes bytes;
    std::vector<uint32_t> ids; // what a reader gets before the file ends
};

// A well-formed 37-byte chunk with twelve zero payload bytes, used as filler around the cases.
const Bytes environment = Chunk(CHUNK_ENVIRONMENT, 0, 13) + Bytes(12, 0);

// Each level is a material list with an empty name, a count of 1 and the next level inside, of
// size 5 + inner. Nested(0) is empty, so the innermost list declares a child it does not hold.
Bytes Nested(int levels) {
    if (levels == 0)
        return {};
    const Bytes inner = Nested(levels - 1);
    return Chunk(CHUNK_MATERIAL_LIST, 0, 5 + inner.size()) + Bytes{1, 0, 0, 0} + inner;
}

// The position limit is 2^31 - 1: a chunk at 0 ending at 24 + 0x7FFFFFE7 = 0x7FFFFFFF is accepted
// although the file is short, and one byte more is refused. Only the low 32 bits of a size count,
// so size 0xFFFFFFFF00000001 ends the mesh after its name, and the end chunk stops the walk before
// the last environment. In ChildEndsPastItsParent, the list's 30 bytes end after its child's name,
// yet the child claims 2.
const InputCase inputCases[] = {
    {"WellFormed",
     environment + Nested(2) + endChunk,
     {CHUNK_ENVIRONMENT, CHUNK_MATERIAL_LIST, CHUNK_MATERIAL_LIST}},
    {"EmptyFile", {}, {}},
    {"NoEndChunk", environment, {CHUNK_ENVIRONMENT}},
    {"TruncatedInsideHeader",
     environment + Bytes(endChunk.begin(), endChunk.begin() + 10),
     {CHUNK_ENVIRONMENT}},
    {"OneByteShortOfAHeader",
     environment + Bytes(endChunk.begin(), endChunk.begin() + 23),
     {CHUNK_ENVIRONMENT}},
    {"TruncatedInsidePayload", Bytes(environment.begin(), environment.end() - 3), {CHUNK_ENVIRONMENT}},
    {"SizePastEndOfFile", Chunk(CHUNK_MESH, 0, 1000) + endChunk, {CHUNK_MESH}},
    // In 32 bits start + 24 + 0xFFFFFFE7 wraps to start - 1, back inside the chunk before.
    {"SizeWrapsBackBeforeItsHeader",
     environment + Chunk(CHUNK_MESH, 0, 0xFFFFFFE7u) + endChunk,
     {CHUNK_ENVIRONMENT}},
    {"SizeWithTopBitSet", Chunk(CHUNK_MESH, 0, 0x80000000u) + endChunk, {}},
    {"EndOnePastThePositionLimit", Chunk(CHUNK_MESH, 0, 0x7FFFFFE8u) + endChunk, {}},
    {"EndAtThePositionLimit", Chunk(CHUNK_MESH, 0, 0x7FFFFFE7u) + endChunk, {CHUNK_MESH}},
    {"UpperSizeBitsIgnored",
     Chunk(CHUNK_MESH, 0, 0xFFFFFFFF00000001u) + endChunk + environment,
     {CHUNK_MESH}},
    {"ChildEndsPastItsParent",
     Chunk(CHUNK_MATERIAL_LIST, 0, 30) + Bytes{1, 0, 0, 0} + Chunk(CHUNK_MATERIAL, 0, 2) + endChunk,
     {CHUNK_MATERIAL_LIST}},
    {"ChildCountBeyondTheParent", Nested(1) + environment + endChunk, {CHUNK_MATERIAL_LIST}},
    {"SeventeenNestedChunks", Nested(17) + environment + endChunk,
     std::vector<uint32_t>(16, CHUNK_MATERIAL_LIST) + std::vector<uint32_t>{CHUNK_ENVIRONMENT}},
};

void PrintTo(const InputCase& c, std::ostream* out) {
    *out << c.name;
}

class ChunkInputTest : public ChunkFileTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(ChunkInputTest, ReaderStopsAtTheEndOrAtTheFirstBadHeaderAndCloses) {
    Store(GetParam().bytes);
    ChunkFile reader;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    std::vector<uint32_t> ids;
    // A refused header does not always end the reading. In SeventeenNestedChunks the seventeenth
    // list is refused, the enclosing EndChunk calls skip over it, and the environment after them
    // is still read. In ChildCountBeyondTheParent the header read for the missing child lies at
    // the list's end, and nothing after it is recorded, not even the environment at the top level.
    Walk(reader, ids, UINT32_MAX);
    EXPECT_EQ(GetParam().ids, ids);
    ExpectClosed(reader);
}

INSTANTIATE_TEST_SUITE_P(Inputs, ChunkInputTest, ::testing::ValuesIn(inputCases),
                         [](const ::testing::TestParamInfo<InputCase>& info) { return info.param.name; });

// A file that never ends would give headers forever: the reader stops at the size the file had when it
// was opened.
// A file of 4 GiB and more keeps its size: a 32-bit size would be taken modulo 2^32, here as the 30
// bytes of the chunk, whose claimed payload would then end at the file's end. (The file is sparse.)
TEST_F(ChunkFileTest, ReaderOfAFileOver4GiBTakesItsWholeSize) {
    Store(Chunk(CHUNK_MESH, 0, 100) + Bytes{5, 6, 7, 8, 9, 10});
    // 2^32 + 30: the 30 written bytes, then zeros that resize_file adds.
    const uintmax_t size = (uintmax_t(1) << 32) + 30;
    std::filesystem::resize_file(path, size);
    ASSERT_EQ(std::filesystem::file_size(path), size);
    ChunkFile reader;
    ChunkHeader header;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(100, reader.BytesLeft());
    reader.Close();
    std::filesystem::remove(path);
}

TEST_F(ChunkFileTest, ReaderReadsOnlyWhatTheFileHeldWhenItWasOpened) {
    Store(environment);
    ChunkFile reader;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    // Appended through a separate stream after Open. The walk must stop at the 37 bytes the file
    // held when it was opened.
    std::ofstream(path, std::ios::binary | std::ios::app)
        .write(reinterpret_cast<const char*>(environment.data()),
               static_cast<std::streamsize>(environment.size()));
    std::vector<uint32_t> ids;
    Walk(reader, ids, UINT32_MAX);
    EXPECT_EQ(std::vector<uint32_t>{CHUNK_ENVIRONMENT}, ids);
    ExpectClosed(reader);
}

#ifndef _WIN32
TEST_F(ChunkFileTest, ReaderOfADeviceWithoutEndReadsNoHeader) {
    ChunkFile reader;
    // /dev/zero never runs out of bytes, yet it has no size to stop at, so the reader must not
    // take a header from it.
    if (!reader.Open("/dev/zero", ChunkFile::ForReading))
        GTEST_SKIP() << "no /dev/zero here";
    ChunkHeader header;
    EXPECT_EQ(0, reader.ReadChunkHeader(header));
    EXPECT_EQ(0, reader.BytesLeft());
}
#endif

// ---- Writer: failures ----------------------------------------------------------------------------------

// Reaches the file size limit with a few bytes instead of two gigabytes.
class LimitedChunkFile : public ChunkFile {
  public:
    // sizeLimit is reachable from a subclass. A file that would grow past it is lost.
    explicit LimitedChunkFile(int64_t limit) { sizeLimit = limit; }
};

TEST_F(ChunkFileTest, FileOfExactlyTheLimitIsWrittenAndOneByteMoreFails) {
    // The environment chunk is 37 bytes and the end chunk 25, 62 in all, so a limit of 62 holds
    // the file exactly and 61 is one byte short. Write and EndChunk succeed either way; the loss
    // first shows at Close, which writes the end chunk. The file on disk never exceeds the limit.
    for (int64_t limit : {62, 61}) {
        SCOPED_TRACE(limit);
        LimitedChunkFile writer(limit);
        ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
        writer.BeginChunk(CHUNK_ENVIRONMENT, 0, nullptr);
        EXPECT_EQ(1, writer.Write(payload, 12));
        EXPECT_EQ(1, writer.EndChunk());
        const int fits = limit == 62 ? 1 : 0;
        EXPECT_EQ(fits, writer.Close());
        EXPECT_EQ(fits == 0, writer.Failed());
        EXPECT_LE(Contents().size(), static_cast<size_t>(limit));
    }
}

TEST_F(ChunkFileTest, WriteThatWouldPassTheLimitStopsAllLaterWrites) {
    // Header and name take 25 bytes; with 12 more that makes 37. Four more would make 41, past 40,
    // so that Write fails and marks the file lost. The file then keeps only those 37 bytes, with
    // no end chunk.
    LimitedChunkFile writer(40);
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    ASSERT_EQ(1, writer.BeginChunk(CHUNK_ENVIRONMENT, 0, nullptr));
    EXPECT_EQ(1, writer.Write(payload, 12));
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(0, writer.Write(payload, 4));
    EXPECT_TRUE(writer.Failed());
    EXPECT_EQ(0, writer.Write(payload, 1)); // would fit, but the file is already lost
    EXPECT_EQ(0, writer.EndChunk());
    EXPECT_EQ(0, writer.BeginChunk(CHUNK_MESH, 0, nullptr));
    EXPECT_EQ(0, writer.Close());
    EXPECT_EQ(37u, Contents().size());

    // A new file starts without the old failure.
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    EXPECT_FALSE(writer.Failed());
    EXPECT_EQ(1, writer.Close());
    EXPECT_EQ(endChunk, Contents());
}

// Room is refused, with nothing written and the file not lost, outside a chunk, for blocks of a quarter
// of the buffer or more (Write takes those) and past the size limit; once the file is lost, always.
TEST_F(ChunkFileTest, PayloadRoomIsRefusedWhereItCannotBeGiven) {
    // 25 bytes are already written when room is asked for, so 25 + 38 = 63 passes the limit of 62
    // by one. The granted room of 12 leaves exactly enough for the end chunk: 25 + 12 + 25 = 62.
    LimitedChunkFile writer(62);
    ASSERT_EQ(1, writer.Open(path.c_str(), ChunkFile::ForWriting));
    EXPECT_EQ(nullptr, writer.PayloadRoom(4)) << "outside a chunk";
    ASSERT_EQ(1, writer.BeginChunk(CHUNK_ENVIRONMENT, 0, nullptr));
    EXPECT_EQ(nullptr, writer.PayloadRoom(1 << 18)) << "a quarter of the buffer";
    EXPECT_EQ(nullptr, writer.PayloadRoom(38)) << "one byte past the limit";
    // A negative size is refused too. None of these refusals marks the file lost, as the check
    // below shows.
    EXPECT_EQ(nullptr, writer.PayloadRoom(-1));
    EXPECT_FALSE(writer.Failed());
    unsigned char* room = writer.PayloadRoom(12);
    ASSERT_NE(nullptr, room);
    memcpy(room, payload, 12);
    EXPECT_EQ(1, writer.EndChunk());
    EXPECT_EQ(1, writer.Close());
    EXPECT_EQ(Chunk(CHUNK_ENVIRONMENT, 0, 13) + Bytes(payload, payload + 12) + endChunk, Contents());

    // A second writer loses its file with a 16-byte Write: 25 + 16 = 41 is past its limit of 40.
    // After that, even one byte of room is refused.
    LimitedChunkFile lost(40);
    ASSERT_EQ(1, lost.Open(path.c_str(), ChunkFile::ForWriting));
    lost.BeginChunk(CHUNK_ENVIRONMENT, 0, nullptr);
    EXPECT_EQ(0, lost.Write(payload, 16));
    EXPECT_EQ(nullptr, lost.PayloadRoom(1));
    lost.Close();

    // The 25 bytes the lost writer left still hold one readable header.
    ChunkFile reader;
    ASSERT_EQ(1, reader.Open(path.c_str(), ChunkFile::ForReading));
    ChunkHeader header;
    ASSERT_EQ(1, reader.ReadChunkHeader(header));
    EXPECT_EQ(nullptr, reader.PayloadRoom(1)) << "a reader has no room to give";
}

struct DiskFullCase {
    const char* name;
    int payloadBytes;
    int writeSucceeds; // small writes stay in the stream's buffer and fail when it is flushed
};

void PrintTo(const DiskFullCase& c, std::ostream* out) {
    *out << c.name;
}

// A plain parameterised test rather than the fixture: it writes to a device, not to a temporary
// file.
class DiskFullTest : public ::testing::TestWithParam<DiskFullCase> {};

// Every write to /dev/full fails for lack of space. A megabyte payload does not fit the writer's
// buffer and reaches the device during Write, so the loss shows there. The 12 bytes reach it only
// at Close.
TEST_P(DiskFullTest, CloseReportsTheLostFile) {
    ChunkFile writer;
    if (!writer.Open("/dev/full", ChunkFile::ForWriting))
        GTEST_SKIP() << "no /dev/full here";
    const std::vector<unsigned char> data(GetParam().payloadBytes, 7);
    writer.BeginChunk(CHUNK_MESH, 0, "Box01");
    EXPECT_EQ(GetParam().writeSucceeds, writer.Write(data.data(), static_cast<int>(data.size())));
    EXPECT_EQ(GetParam().writeSucceeds == 0, writer.Failed());
    EXPECT_EQ(0, writer.Close());
    EXPECT_TRUE(writer.Failed());
}

INSTANTIATE_TEST_SUITE_P(Payloads, DiskFullTest,
                         ::testing::Values(DiskFullCase{"Small", 12, 1},
                                           DiskFullCase{"LargerThanTheBuffer", 1 << 20, 0}),
                         [](const ::testing::TestParamInfo<DiskFullCase>& info) { return info.param.name; });

} // namespace
