// The host's 8-bit text in the system code page (Windows-1252 here) reaches the JSON reports as UTF-8:
// the conversion itself, and names, materials and file names with letters beyond ASCII in a report and
// in what changed between two reports.
#include "host/app/scene/scene_changes.h"
#include "host/app/scene/scene_report.h"
#include "host/app/scene/system_text.h"
#include "hostapi.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using json = nlohmann::json;
using hostscene::SystemTextToUtf8;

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
    const std::string before = SceneReport(&ip);
    Paint("C:\\\334bung\\neu.png");
    const SceneChanges changes = CompareSceneReports(before, SceneReport(&ip));
    EXPECT_EQ(changes.changedMaterials, 1);
    EXPECT_EQ(changes.text, "material     Möbel: diffuse map state 2, C:\\Übung\\neu.png\n");
}

} // namespace
