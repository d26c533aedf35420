// exchangecompare: checks that two exchange files of the same scene are byte-identical apart from the
// fields that hold addresses: chunk keys and the 32-bit references made from them. Two exports of one
// scene by two programs (the Windows build and the native build) differ only there.
//   exchangecompare A.bin B.bin
// The keys must correspond one to one: every key of A stands for one key of B at the same chunk, and a
// payload word may differ only where A holds the low 32 bits of a key and B those of its counterpart.
// Exits 0 when the files match so; otherwise 1 with the first difference on stderr (2 for a bad
// command line).
#include "quillex/exchange/chunk_ids.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

const size_t headerSize = 24;

bool ReadAll(const char* path, Bytes& bytes) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    unsigned char block[1 << 16];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    const bool read = !std::ferror(file);
    std::fclose(file);
    return read;
}

uint64_t Field(const Bytes& bytes, size_t at, int width) {
    uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = value << 8 | bytes[at + size_t(i)];
    return value;
}

// The offsets of every chunk header of the file, nested ones included; false for a malformed file.
bool ChunkStarts(const Bytes& bytes, size_t from, size_t to, std::vector<size_t>& starts) {
    for (size_t at = from; at < to;) {
        if (to - at < headerSize)
            return false;
        const uint32_t id = uint32_t(Field(bytes, at, 4));
        const size_t end = at + headerSize + size_t(Field(bytes, at + 16, 8) & 0xFFFFFFFFu);
        if (end > to)
            return false;
        starts.push_back(at);
        if (id == CHUNK_MATERIAL_LIST) {
            const void* zero = std::memchr(&bytes[at + headerSize], 0, end - at - headerSize);
            if (!zero)
                return false;
            const size_t children = size_t(static_cast<const unsigned char*>(zero) - bytes.data()) + 1 + 4;
            if (children > end || !ChunkStarts(bytes, children, end, starts))
                return false;
        }
        at = end;
    }
    return true;
}

const char* const help =
    "usage: exchangecompare A.bin B.bin\n"
    "\n"
    "Checks that two exchange files of the same scene are byte-identical apart from the fields that hold\n"
    "addresses: chunk keys, and the 32-bit references made from them. The keys must correspond one to\n"
    "one: every key of A stands for one key of B at the same chunk, and a payload word may differ only\n"
    "where A holds the low 32 bits of a key and B those of its counterpart. Two exports of one scene by\n"
    "two programs (the Windows build and the native build) differ only there.\n"
    "\n"
    "  -h, --help    print this text\n"
    "\n"
    "Exit status: 0 when the files match so (a summary on stdout); 1 when they do not or cannot be read\n"
    "(the first difference on stderr); 2 for a bad command line.\n";

int Fail(const char* format, size_t offset) {
    std::fprintf(stderr, "exchangecompare: ");
    std::fprintf(stderr, format, offset);
    std::fputc('\n', stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(help, stdout);
            return 0;
        }
    if (argc != 3) {
        std::fputs("exchangecompare: expected two files\n(exchangecompare --help shows how to call it)\n",
                   stderr);
        return 2;
    }
    Bytes a, b;
    if (!ReadAll(argv[1], a) || !ReadAll(argv[2], b)) {
        std::fprintf(stderr, "exchangecompare: cannot read %s\n", a.empty() ? argv[1] : argv[2]);
        return 1;
    }
    if (a.size() != b.size())
        return Fail("the files differ in size (%zu bytes against another size)", a.size());
    std::vector<size_t> starts;
    if (!ChunkStarts(a, 0, a.size(), starts))
        return Fail("the first file is not a chunk file (%zu bytes)", a.size());

    // Keys correspond one to one, chunk by chunk; their bytes are left out of the byte comparison.
    std::map<uint64_t, uint64_t> bOfA, aOfB;
    std::map<uint32_t, uint32_t> referenceOfA; // low 32 bits of keys
    std::set<size_t> keyBytes;
    for (const size_t at : starts) {
        const uint64_t keyA = Field(a, at + 8, 8), keyB = Field(b, at + 8, 8);
        if (bOfA.emplace(keyA, keyB).first->second != keyB || aOfB.emplace(keyB, keyA).first->second != keyA)
            return Fail("the chunk at offset %zu breaks the correspondence of keys", at);
        if (referenceOfA.emplace(uint32_t(keyA), uint32_t(keyB)).first->second != uint32_t(keyB))
            return Fail("two keys share their low 32 bits in one file only (chunk at offset %zu)", at);
        for (size_t i = 8; i < 16; ++i)
            keyBytes.insert(at + i);
    }
    // Any other differing byte must lie in a word that holds a reference to corresponding keys.
    int references = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i] || keyBytes.count(i))
            continue;
        bool reference = false;
        for (size_t start = i >= 3 ? i - 3 : 0; start <= i && !reference && start + 4 <= a.size(); ++start) {
            const auto found = referenceOfA.find(uint32_t(Field(a, start, 4)));
            reference = found != referenceOfA.end() && found->second == uint32_t(Field(b, start, 4));
            if (reference)
                i = start + 3;
        }
        if (!reference)
            return Fail("the files differ at offset %zu outside the fields that hold addresses", i);
        ++references;
    }
    std::printf("exchangecompare: %zu bytes, %zu chunks, identical apart from %zu keys and %d references\n",
                a.size(), starts.size(), bOfA.size(), references);
    return 0;
}
