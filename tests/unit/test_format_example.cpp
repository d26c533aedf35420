// The worked example of docs/exchange-format.md stays true: "Export Scene" on scenes/format-example.json
// gives exactly the bytes of the page's first hex dump, apart from the node keys and material identities,
// which are host addresses and differ from run to run; and the reference painter's work on that file
// gives exactly the page's second dump, once its keys are those of the page's export and its textures'
// folder is the page's C:\paint\. When either is stale, the test prints the dump to put on the page.
#include "exchange_reader.h"
#include "painter/core/paint_job.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include "host/app/scene/scene_description.h"
#include "hostapi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string sourceDir = QX_SOURCE_DIR;

// The marker that the page's hex dumps follow, and the folder its example's files lie in.
const char* const exchangeDumpMarker = "xxd example.bin";
const char* const returnDumpMarker = "### The return file qmpaint.exe writes for it";
const std::string pageFolder = "C:\\paint\\";

std::string Page() {
    std::ifstream file(sourceDir + "/docs/exchange-format.md");
    std::stringstream page;
    page << file.rdbuf();
    return page.str();
}

// The bytes of the first xxd dump after marker in the page: lines "OFFSET: HEX GROUPS  TEXT" from the
// one at offset 00000000 to the first line of another kind.
Bytes DumpAfter(const std::string& page, const std::string& marker) {
    Bytes bytes;
    const size_t at = page.find(marker);
    const size_t first = at == std::string::npos ? at : page.find("\n00000000: ", at);
    if (first == std::string::npos)
        return bytes;
    std::istringstream lines(page.substr(first + 1));
    for (std::string line; std::getline(lines, line);) {
        const size_t text = line.find("  ");
        if (line.size() < 10 || line[8] != ':' || text == std::string::npos)
            break;
        std::string hex = line.substr(10, text - 10);
        std::erase(hex, ' ');
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// The bytes as xxd prints them, the page's form: 16 bytes a line in groups of two, then the text.
std::string XxdDump(const Bytes& bytes) {
    std::string dump;
    for (size_t line = 0; line < bytes.size(); line += 16) {
        char head[24];
        std::snprintf(head, sizeof head, "%08lx: ", static_cast<unsigned long>(line));
        std::string hex = head, text;
        for (size_t i = line; i < line + 16; ++i) {
            char pair[4] = "  ";
            if (i < bytes.size())
                std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
            hex += pair;
            if (i % 2 == 1 && i != line + 15)
                hex += ' ';
            if (i < bytes.size())
                text += bytes[i] >= 0x20 && bytes[i] < 0x7f ? static_cast<char>(bytes[i]) : '.';
        }
        dump += hex + "  " + text + "\n";
    }
    return dump;
}

// What to do when a dump of the page is stale: the new dump, in the page's form, also left in a file.
std::string Regenerate(const std::string& what, const Bytes& fresh, const std::string& fileName) {
    const std::string path = ::testing::TempDir() + fileName;
    std::ofstream(path, std::ios::binary) << XxdDump(fresh);
    return "\n" + what + " of docs/exchange-format.md is stale. Replace its dump with this one (" +
           std::to_string(fresh.size()) + " bytes, also in " + path +
           "), then correct the byte count and the field table below it by the offsets of this dump:\n" +
           XxdDump(fresh);
}

// Byte ranges of the exchange example that hold host addresses: the keys of the material, the mesh and
// the instance, and the references to them (two material slots, the instance's master).
const struct {
    size_t offset, length;
} addressFields[] = {{0x04a, 8}, {0x143, 8}, {0x291, 8}, {0x190, 4}, {0x2df, 4}, {0x2e3, 4}};

// The bytes with the page's addresses in place of their own.
Bytes WithAddressesOf(Bytes bytes, const Bytes& page) {
    for (const auto& field : addressFields)
        for (size_t i = field.offset; i < field.offset + field.length && i < bytes.size() && i < page.size();
             ++i)
            bytes[i] = page[i];
    return bytes;
}

void PutLittleEndian(Bytes& out, uint64_t value, int length) {
    for (int i = 0; i < length; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

Bytes Replaced(const Bytes& bytes, const std::string& from, const std::string& to) {
    Bytes out;
    for (size_t i = 0; i < bytes.size();) {
        if (!from.empty() &&
            std::equal(from.begin(), from.end(), bytes.begin() + static_cast<long>(i),
                       bytes.begin() + static_cast<long>(std::min(bytes.size(), i + from.size())))) {
            out.insert(out.end(), to.begin(), to.end());
            i += from.size();
        } else {
            out.push_back(bytes[i++]);
        }
    }
    return out;
}

// A return file as the page shows it: the keys of the run's export replaced by the page's (keys), and
// the run's folder by the page's in every string, each chunk's size made to fit.
Bytes AsOnThePage(const ExchangeFile& returned, const std::map<uint64_t, uint64_t>& keys,
                  const std::string& folder) {
    Bytes out;
    for (const ExchangeChunk& chunk : returned.chunks) {
        const Bytes payload = Replaced(chunk.payload, folder, pageFolder);
        const auto key = keys.find(chunk.key);
        PutLittleEndian(out, chunk.id, 4);
        PutLittleEndian(out, chunk.reserved, 4);
        PutLittleEndian(out, key == keys.end() ? chunk.key : key->second, 8);
        PutLittleEndian(out, chunk.name.size() + 1 + payload.size(), 8);
        out.insert(out.end(), chunk.name.begin(), chunk.name.end());
        out.push_back(0);
        out.insert(out.end(), payload.begin(), payload.end());
    }
    return out;
}

// The keys of an export of the example: the material, the mesh and the instance.
std::vector<uint64_t> ExampleKeys(const ExchangeFile& file) {
    if (file.chunks.size() != 7 || file.chunks[1].children.empty())
        return {};
    return {file.chunks[1].children[0].key, file.chunks[3].key, file.chunks[5].key};
}

class FormatExample : public ::testing::Test {
  protected:
    void SetUp() override {
        page = Page();
        documented = DumpAfter(page, exchangeDumpMarker);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        CStr error;
        ASSERT_TRUE(ReadSceneInput(&host, (sourceDir + "/scenes/format-example.json").c_str(), error))
            << error.data();
        UtilityRecord record;
        record.hostInterface = &host;
        record.rootNode = host.GetRootNode();
        ASSERT_EQ(ExportScene(record, exchangePath.c_str(), nullptr, AllNodes), 1);
        ClearExportLists(record);
        written = ReadFileBytes(exchangePath);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    const std::string folder = ::testing::TempDir() + "format-example/";
    const std::string exchangePath = folder + "qmexchange.bin";
    std::string page;
    Bytes documented, written;
    Interface host;
};

TEST_F(FormatExample, TheDocumentedDumpIsWhatTheExportWrites) {
    ASSERT_EQ(documented.size(), 768u) << "the page's dump of example.bin";
    EXPECT_TRUE(WithAddressesOf(written, documented) == documented)
        << Regenerate("The exchange file of the worked example", WithAddressesOf(written, documented),
                      "format-example-exchange.txt");
    // The fields taken from the page are the addresses and the references to them, nothing else.
    const ExchangeFile parsed = ParseExchangeFile(written);
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.chunks.size(), 7u);
    const uint64_t material = parsed.chunks[1].children.at(0).key, mesh = parsed.chunks[3].key;
    PayloadReader meshPayload(parsed.chunks[3].payload), instance(parsed.chunks[5].payload);
    meshPayload.Transform();
    meshPayload.U32();
    meshPayload.U32();
    EXPECT_EQ(meshPayload.U32(), static_cast<uint32_t>(material));
    instance.Transform();
    instance.U32();
    instance.U32();
    EXPECT_EQ(instance.U32(), static_cast<uint32_t>(material));
    EXPECT_EQ(instance.U32(), static_cast<uint32_t>(mesh));
}

TEST_F(FormatExample, TheDocumentedReturnFileIsWhatThePainterWrites) {
    const std::string returnPath = exchangePath + ".return";
    PaintResult result;
    std::string error;
    ASSERT_EQ(PaintExchange(exchangePath, returnPath, PainterOptions(), result, error), 1) << error;
    const ExchangeFile returned = ReadExchangeFile(returnPath);
    ASSERT_EQ(returned.error, "");

    // The run's keys become the page's: the export's chunks in the same places hold them.
    const std::vector<uint64_t> runKeys = ExampleKeys(ParseExchangeFile(written));
    const std::vector<uint64_t> pageKeys = ExampleKeys(ParseExchangeFile(documented));
    ASSERT_EQ(runKeys.size(), 3u);
    ASSERT_EQ(pageKeys.size(), 3u) << "the page's export dump";
    std::map<uint64_t, uint64_t> keys;
    for (size_t i = 0; i < runKeys.size(); ++i)
        keys[runKeys[i]] = pageKeys[i];

    const Bytes fresh = AsOnThePage(returned, keys, folder);
    const Bytes shown = DumpAfter(page, returnDumpMarker);
    EXPECT_TRUE(fresh == shown) << Regenerate("The return file of the worked example", fresh,
                                              "format-example-return.txt");
    // The page's byte count and texture names follow its dump.
    std::string prose = page;
    std::replace(prose.begin(), prose.end(), '\n', ' ');
    EXPECT_NE(prose.find("replaces the exchange file with " + std::to_string(shown.size()) + " bytes"),
              std::string::npos)
        << "the sentence before the return file's dump gives its size";
    for (const std::string& texture : result.textures) {
        const std::string name = pageFolder + std::filesystem::path(texture).filename().string();
        EXPECT_NE(page.find(name), std::string::npos) << name << " is named on the page";
    }
}

} // namespace
