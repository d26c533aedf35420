// The worked example of docs/exchange-format.md stays true: "Export Scene" on scenes/format-example.json
// gives exactly the bytes of the page's hex dump, apart from the node keys and material identities,
// which are host addresses and differ from run to run.
#include "exchange_reader.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include "host/app/scene/scene_description.h"
#include "hostapi.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

const std::string sourceDir = QX_SOURCE_DIR;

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

// Byte ranges of the example that hold host addresses: the keys of the material, the mesh and the
// instance, and the references to them (two material slots, the instance's master).
const struct {
    size_t offset, length;
} addressFields[] = {{0x04a, 8}, {0x143, 8}, {0x291, 8}, {0x190, 4}, {0x2df, 4}, {0x2e3, 4}};

Bytes WithoutAddresses(Bytes bytes) {
    for (const auto& field : addressFields)
        for (size_t i = field.offset; i < field.offset + field.length && i < bytes.size(); ++i)
            bytes[i] = 0;
    return bytes;
}

TEST(FormatExample, TheDocumentedDumpIsWhatTheExportWrites) {
    std::ifstream file(sourceDir + "/docs/exchange-format.md");
    std::stringstream page;
    page << file.rdbuf();
    const Bytes documented = DumpAfter(page.str(), "xxd example.bin");
    ASSERT_EQ(documented.size(), 768u) << "the page's dump of example.bin";

    Interface host;
    CStr error;
    ASSERT_TRUE(ReadSceneInput(&host, (sourceDir + "/scenes/format-example.json").c_str(), error))
        << error.data();
    UtilityRecord record;
    record.hostInterface = &host;
    record.rootNode = host.GetRootNode();
    const std::string path = ::testing::TempDir() + "format-example.bin";
    ASSERT_EQ(ExportScene(record, path.c_str(), nullptr, AllNodes), 1);
    ClearExportLists(record);
    const Bytes written = ReadFileBytes(path);
    std::remove(path.c_str());

    EXPECT_EQ(WithoutAddresses(written), WithoutAddresses(documented));
    // The masked fields are the addresses and the references to them, nothing else.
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

} // namespace
