// What an exchange leaves behind, seen through qhost.exe's scene reports: the modifier stack after a
// repeated exchange, a cancelled wait that changes nothing, and a saved result that a fresh host
// process evaluates to the same coordinates.
#include "windows/exchange_host.h"
#include "windows/registry_values.h"
#include "windows/run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <map>
#include <sstream>

namespace {

using nlohmann::json;

class ExchangeResult : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = FreshFolder(std::string("result-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        exchangePath = folder + "\\qmexchange.bin";
        SetSetting("DefaultTexturePath", exchangePath);
        SetSetting("QuillmerePath", ProgramFolder() + "\\qmpaint.exe");
    }

    static std::string Scene(const char* name) {
        char path[MAX_PATH];
        GetFullPathNameA((std::string(QX_SOURCE_DIR "/scenes/") + name).c_str(), sizeof path, path, nullptr);
        return path;
    }

    ProgramRun Qhost(const std::string& options) {
        return RunProgram(Quoted(ProgramFolder() + "\\qhost.exe") + " " + options, folder);
    }

    // Every report that a run printed, in order.
    static std::vector<json> Reports(const ProgramRun& run) {
        std::vector<json> reports;
        std::istringstream out(run.out);
        while ((out >> std::ws).peek() != EOF) {
            json report;
            out >> report;
            reports.push_back(report);
        }
        return reports;
    }

    // The channel-1 summary of each node that evaluates to a mesh, by node name.
    static std::map<std::string, json> ChannelOne(const json& report) {
        std::map<std::string, json> channels;
        for (const json& node : report.at("nodes"))
            if (!node.at("mesh").is_null())
                channels[node.at("name")] = node.at("mesh").at("channel1");
        return channels;
    }

    // The object id of each node that has an object: instances share one.
    static std::map<std::string, json> Objects(const json& report) {
        std::map<std::string, json> objects;
        for (const json& node : report.at("nodes"))
            if (!node.at("object").is_null())
                objects[node.at("name")] = node.at("object").at("id");
        return objects;
    }

    static std::map<std::string, json> Modifiers(const json& report) {
        std::map<std::string, json> modifiers;
        for (const json& node : report.at("nodes"))
            modifiers[node.at("name")] = node.at("modifiers");
        return modifiers;
    }

    CleanRegistry registry;
    std::string folder;
    std::string exchangePath;
};

TEST_F(ExchangeResult, ASecondExchangeLeavesExactlyOneImportModifierOnTop) {
    PainterScript painter(folder, "paint");

    ProgramRun run =
        Qhost("--scene " + Quoted(Scene("cube.json")) +
              " --mark --open-utility \"Quillmere 3D Exchange\" --press \"Export Scene\" --press "
              "\"Export Scene\" --changes --report");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(painter.Lines("parameter: ").size(), 2u) << "both presses exchanged";
    // The list of changes goes to stderr; stdout holds the report alone.
    EXPECT_NE(run.err.find("2 node(s) with new coordinates, 1 material(s) with new maps\n"),
              std::string::npos)
        << run.err;
    std::vector<json> reports = Reports(run);
    ASSERT_EQ(reports.size(), 1u) << run.out;
    int meshes = 0;
    for (const json& node : reports[0].at("nodes")) {
        if (node.at("mesh").is_null())
            continue;
        meshes++;
        const json& modifiers = node.at("modifiers");
        EXPECT_EQ(std::count(modifiers.begin(), modifiers.end(), "QuillmereUVWImport"), 1) << node.dump();
        ASSERT_FALSE(modifiers.empty()) << node.dump();
        EXPECT_EQ(modifiers[0], "QuillmereUVWImport") << node.dump();
    }
    EXPECT_EQ(meshes, 2) << "Box01 and its instance Box02";
}

TEST_F(ExchangeResult, ACancelledWaitChangesNothingAndDeletesTheExchangeFile) {
    PainterScript painter(folder, "never");

    ProgramRun run =
        Qhost("--scene " + Quoted(Scene("cube.json")) +
              " --open-utility \"Quillmere 3D Exchange\" --report"
              " --answer \"Quillmere 3D Exchange|Waiting for Quillmere=CANCEL\""
              " --answer \"Quillmere 3D Exchange|interrupt=YES\" --press \"Export Scene\" --report");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(painter.Lines("parameter: ", 1).size(), 1u) << "the painter was started";
    std::vector<json> reports = Reports(run);
    ASSERT_EQ(reports.size(), 2u) << run.out;
    EXPECT_EQ(Modifiers(reports[1]), Modifiers(reports[0]));
    EXPECT_EQ(ChannelOne(reports[1]), ChannelOne(reports[0]));
    EXPECT_FALSE(ChannelOne(reports[0]).empty());
    EXPECT_FALSE(PathExists(exchangePath));
}

TEST_F(ExchangeResult, TheSavedResultLoadedByAFreshHostEvaluatesToTheSameCoordinates) {
    PainterScript painter(folder, "paint");
    std::string saved = folder + "\\exchange-demo.qsc";

    ProgramRun exchange = Qhost("--scene " + Quoted(Scene("exchange-demo.json")) +
                                " --open-utility \"Quillmere 3D Exchange\" --press \"Export Scene\" --report"
                                " --save " +
                                Quoted(saved));
    ASSERT_EQ(exchange.exitCode, 0u) << exchange.err;
    ProgramRun loaded = Qhost("--load " + Quoted(saved) + " --report");
    ASSERT_EQ(loaded.exitCode, 0u) << loaded.err;

    std::vector<json> after = Reports(exchange);
    std::vector<json> reloaded = Reports(loaded);
    ASSERT_EQ(after.size(), 1u) << exchange.out;
    ASSERT_EQ(reloaded.size(), 1u) << loaded.out;
    std::map<std::string, json> returned = ChannelOne(after[0]);
    EXPECT_EQ(ChannelOne(reloaded[0]), returned);
    EXPECT_EQ(Modifiers(reloaded[0]), Modifiers(after[0]));
    // The comparison means something only when the exchange returned coordinates to the scene.
    ASSERT_FALSE(returned.empty());
    EXPECT_EQ(Modifiers(after[0]).at("Crate01"), json::array({"QuillmereUVWImport"}));
    EXPECT_EQ(Modifiers(after[0]).at("Lamp"), json::array({"QuillmereUVWImport"}));

    // Crate02 and Crate03 are instances of Crate01: they got its coordinates and stay instances.
    std::map<std::string, json> objects = Objects(reloaded[0]);
    std::map<std::string, json> modifiers = Modifiers(reloaded[0]);
    std::map<std::string, json> before =
        ChannelOne(Reports(Qhost("--scene " + Quoted(Scene("exchange-demo.json")) + " --report"))[0]);
    for (const char* crate : {"Crate02", "Crate03"}) {
        SCOPED_TRACE(crate);
        EXPECT_EQ(objects.at(crate), objects.at("Crate01")) << "no longer an instance of Crate01";
        EXPECT_EQ(modifiers.at(crate), json::array({"QuillmereUVWImport"}));
        EXPECT_EQ(returned.at(crate), returned.at("Crate01"));
        EXPECT_NE(returned.at(crate), before.at(crate)) << "kept the box's own mapping";
    }
}

} // namespace
