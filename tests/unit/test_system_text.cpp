// The host's 8-bit text in the system code page (Windows-1252 here) reaches the JSON reports as UTF-8:
// the conversion itself, and names, materials and file names with letters beyond ASCII in a report and
// in what changed between two reports.
#include "export_scenes.h"
#include "host/app/scene/scene_changes.h"
#include "host/app/scene/scene_description.h"
#include "host/app/scene/scene_report.h"
#include "host/app/scene/system_text.h"
#include "hostapi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <string>

namespace {

using json = nlohmann::json;
using hostscene::SystemTextToUtf8;
using hostscene::Utf8ToSystemText;

TEST(SystemText, ConvertsWindows1252ToUtf8) {
    struct Case {
        const char* text;
        const char* utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"Box01", "Box01"},
        {"\334bung", "Übung"},
        {"M\366bel K\374che", "Möbel Küche"},
        {"\xA0\xFF", "\u00A0ÿ"},
        {"\x80 \x8A \x9F", "€ Š Ÿ"},
        {"\x81\x8D\x8F\x90\x9D", "\u0081\u008D\u008F\u0090\u009D"}, // undefined in the code page
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemTextToUtf8(c.text), c.utf8) << c.utf8;
    EXPECT_EQ(SystemTextToUtf8(nullptr), "");
}

TEST(SystemText, ConvertsUtf8ToWindows1252) {
    struct Case {
        std::string utf8;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"Box01", "Box01"},
        {"Café", "Caf\351"},
        {"Übung Möbel", "\334bung M\366bel"},
        {"€ Š Ÿ ÿ", "\x80 \x8A \x9F \xFF"},
        {"\u0081\u009D", "\x81\x9D"}, // undefined in the code page, kept as they came
        {"ā 日本 😀", "? ?? ??"},      // not in the code page
        {"a\xFF\xC3z", "a??z"},       // not UTF-8
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToSystemText(c.utf8), c.text) << c.utf8;
}

// Names in scene descriptions and glTF files are UTF-8; inside the host they are its own text, so
// that exchange files and reports carry them as the host's other names.
TEST(SystemText, NamesOfSceneDescriptionsAndGltfFilesBecomeTheHostsText) {
    const std::string description = TempFilePath("system-text-cafe.json");
    std::ofstream(description, std::ios::binary) << R"({"materials": [{"name": "Crème", "kind": "standard"}],
               "nodes": [{"name": "Café", "object": {"kind": "box", "length": 1, "width": 1, "height": 1}, "material": "Crème"}]})";
    const std::string gltf = TempFilePath("system-text-kueche.gltf");
    std::ofstream(gltf, std::ios::binary)
        << R"({"asset": {"version": "2.0"}, "scenes": [{"nodes": [0]}], "nodes": [{"name": "Küche"}]})";
    Interface ip;
    CStr error;
    ASSERT_EQ(ReadSceneInput(&ip, description.c_str(), error), 1) << error.data();
    ASSERT_EQ(ReadSceneInput(&ip, gltf.c_str(), error), 1) << error.data();
    INode* root = ip.GetRootNode();
    ASSERT_EQ(root->NumberOfChildren(), 2);
    EXPECT_STREQ(root->GetChildNode(0)->GetName(), "Caf\351");
    ASSERT_NE(root->GetChildNode(0)->GetMtl(), nullptr);
    EXPECT_STREQ(root->GetChildNode(0)->GetMtl()->GetName().data(), "Cr\350me");
    EXPECT_STREQ(root->GetChildNode(1)->GetName(), "K\374che");

    const json report = json::parse(SceneReport(&ip));
    EXPECT_EQ(report["nodes"][0]["name"], "Café");
    EXPECT_EQ(report["materials"][0]["name"], "Crème");
    EXPECT_EQ(report["nodes"][1]["name"], "Küche");
}

class SystemTextReport : public ::testing::Test {
  protected:
    void SetUp() override {
        node = new INode("Kiste \374ber");
        node->SetObjectRef(NewBoxObject(1.0f, 1.0f, 1.0f));
        ip.GetRootNode()->AttachChild(node);
        material = NewDefaultStdMat();
        material->SetName("M\366bel");
        Paint("C:\\\334bung\\alt.png");
        node->SetMtl(material);
    }

    // A bitmap file on the material's diffuse channel.
    void Paint(const char* file) {
        BitmapTex* bitmap = NewDefaultBitmapTex();
        bitmap->SetMapName(file);
        material->SetSubTexmap(material->StdIDToChannel(ID_DI), bitmap);
    }

    Interface ip;
    INode* node = nullptr;
    StdMat2* material = nullptr;
};

TEST_F(SystemTextReport, ReportShowsTheNamesInUtf8) {
    const json report = json::parse(SceneReport(&ip));
    EXPECT_EQ(report["nodes"][0]["name"], "Kiste über");
    EXPECT_EQ(report["nodes"][0]["material"], "Möbel");
    EXPECT_EQ(report["materials"][0]["name"], "Möbel");
    EXPECT_EQ(report["materials"][0]["maps"][1]["channel"], "diffuse");
    EXPECT_EQ(report["materials"][0]["maps"][1]["file"], "C:\\Übung\\alt.png");
}

TEST_F(SystemTextReport, ChangesNameTheMaterialAndItsNewFileInUtf8) {
    const ReportedScene before = ReportScene(&ip);
    Paint("C:\\\334bung\\neu.png");
    const SceneChanges changes = CompareScenes(before, ReportScene(&ip));
    EXPECT_EQ(changes.changedMaterials, 1);
    EXPECT_EQ(changes.text, "material     Möbel: diffuse map state 2, C:\\Übung\\neu.png\n");
}

} // namespace
