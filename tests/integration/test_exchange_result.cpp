// What an exchange leaves behind, seen through qhost.exe's scene reports: the modifier stack after a
// repeated exchange, a cancelled wait that changes nothing, and a saved result that a fresh host
// process evaluates to the same coordinates.
#include "exchange_reader.h"
#include "windows/exchange_host.h"
#include "windows/registry_values.h"
#include "windows/run_program.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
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
    // Box02's material is the one the import made for the instance's own painted texture.
    EXPECT_NE(run.err.find("2 node(s) with new coordinates, 2 material(s) changed, 1 of them new\n"),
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

// Minimising the host hides the connection dialog and restoring it shows the dialog again: the
// painting application is still the one started when the dialog first appeared.
TEST_F(ExchangeResult, MinimisingAndRestoringTheHostDuringTheWaitStartsNoSecondPainter) {
    PainterScript painter(folder, "paint", 2000);

    ProgramRun run = Qhost("--scene " + Quoted(Scene("cube.json")) +
                           " --show-window --open-utility \"Quillmere 3D Exchange\" --while-modal minimize"
                           " --while-modal restore --press \"Export Scene\" --report");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    // Asks for more starts than one, so that a second painter has time to show in the log.
    EXPECT_EQ(painter.Lines("parameter: ", 2).size(), 1u);
    std::map<std::string, json> modifiers = Modifiers(Reports(run).at(0));
    EXPECT_EQ(modifiers.at("Box01"), json::array({"QuillmereUVWImport"}));
}

// The utility closed during the wait (a script, or the page's Close sent by another window): the
// exchange still has what it exported, and applies the painter's answer.
TEST_F(ExchangeResult, ClosingTheUtilityDuringTheWaitStillAppliesTheAnswer) {
    PainterScript painter(folder, "paint", 2000);

    ProgramRun run = Qhost("--scene " + Quoted(Scene("cube.json")) +
                           " --open-utility \"Quillmere 3D Exchange\" --while-modal close-utility"
                           " --press \"Export Scene\" --report");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    std::map<std::string, json> modifiers = Modifiers(Reports(run).at(0));
    for (const char* node : {"Box01", "Box02"})
        EXPECT_EQ(modifiers.at(node), json::array({"QuillmereUVWImport"})) << node;
    EXPECT_FALSE(PathExists(exchangePath));
}

// A material freed during the wait, and a new one made right after it, which the host's heap may put
// at the freed one's address: the painter's changes for the freed material reach no other.
TEST_F(ExchangeResult, AMaterialMadeDuringTheWaitGetsNothingOfAFreedOne) {
    PainterScript painter(folder, "paint", 2000);

    ProgramRun run = Qhost("--scene " + Quoted(Scene("cube.json")) +
                           " --open-utility \"Quillmere 3D Exchange\" --while-modal free:Red"
                           " --while-modal assign:Box01=Fresh --press \"Export Scene\" --report");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const std::vector<json> reports = Reports(run);
    ASSERT_EQ(reports.size(), 1u) << run.out;
    std::map<std::string, json> materials;
    for (const json& material : reports[0].at("materials"))
        materials[material.at("name")] = material;
    EXPECT_EQ(materials.count("Red"), 0u);
    ASSERT_EQ(materials.count("Fresh"), 1u);
    const json& diffuse = materials.at("Fresh").at("maps")[1];
    EXPECT_TRUE(diffuse.is_null() || diffuse.at("file").is_null()) << materials.at("Fresh").dump();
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

// Text in the system code page (here the exchange folder "Übung", and with it the painter's texture
// files) reaches the reports as UTF-8, and the run goes on to save.
TEST_F(ExchangeResult, AnExchangeFolderNamedInTheCodePageIsReportedAndTheRunSaves) {
    const std::string codePageFolder = folder + "\\\334bung"; // "Übung" in Windows-1252
    ASSERT_TRUE(CreateDirectoryA(codePageFolder.c_str(), nullptr));
    SetSetting("DefaultTexturePath", codePageFolder + "\\qmexchange.bin");
    PainterScript painter(folder, "paint");
    const std::string saved = codePageFolder + "\\result.qsc";

    ProgramRun run =
        Qhost("--scene " + Quoted(Scene("exchange-demo.json")) +
              " --mark --open-utility \"Quillmere 3D Exchange\" --press \"Export Scene\" --changes"
              " --report --save " +
              Quoted(saved));
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_TRUE(PathExists(saved)) << "the scene was not saved";
    std::vector<json> reports = Reports(run);
    ASSERT_EQ(reports.size(), 1u) << run.out;
    int texturesInTheFolder = 0;
    for (const json& material : reports[0].at("materials"))
        for (const json& map : material.value("maps", json::array()))
            if (map.at("file").is_string() &&
                map.at("file").get<std::string>().find("\\Übung\\") != std::string::npos)
                ++texturesInTheFolder;
    EXPECT_GT(texturesInTheFolder, 0) << run.out;
    EXPECT_NE(run.err.find("\\Übung\\"), std::string::npos) << "the changes name the textures: " << run.err;
}

// The painter's options for one exchange, cleared afterwards.
class ExtraPainterOptions {
  public:
    explicit ExtraPainterOptions(std::vector<std::pair<std::string, std::string>> values)
        : values(std::move(values)) {
        for (const auto& [name, value] : this->values)
            SetEnvironmentVariableA(name.c_str(), value.c_str());
    }
    ~ExtraPainterOptions() {
        for (const auto& [name, value] : values)
            SetEnvironmentVariableA(name.c_str(), nullptr);
    }

  private:
    std::vector<std::pair<std::string, std::string>> values;
};

// A returned material as the kept copy of the return file holds it.
struct Returned {
    uint32_t mask;
    std::array<float, 3> diffuse, specular, selfIllumColour;
    int32_t diffuseSwitch, specularSwitch, metal, bumpSwitch, opacitySwitch, selfIllumSwitch;
    float specularAmount, specularLevel, glossiness, bumpAmount, selfIllumAmount, selfIllumMapAmount;
    std::string diffuseFile, specularFile, bumpFile, opacityFile, selfIllumFile;
};

Returned Decode(const ExchangeChunk& chunk) {
    PayloadReader f(chunk.payload);
    Returned r{};
    r.mask = f.U32();
    r.diffuse = f.Vec3();
    f.F32();
    r.diffuseSwitch = f.I32();
    r.diffuseFile = f.String();
    r.specular = f.Vec3();
    r.specularAmount = f.F32();
    r.specularSwitch = f.I32();
    r.specularFile = f.String();
    r.metal = f.I32();
    r.specularLevel = f.F32();
    r.glossiness = f.F32();
    r.bumpSwitch = f.I32();
    r.bumpAmount = f.F32();
    r.bumpFile = f.String();
    for (int block = 0; block < 3; ++block) // reflection, displacement, filter colour: not painted
        EXPECT_EQ(f.I32() | static_cast<int32_t>(f.F32()) | static_cast<int32_t>(f.String().size()), 0);
    r.opacitySwitch = f.I32();
    r.opacityFile = f.String();
    r.selfIllumColour = f.Vec3();
    r.selfIllumAmount = f.F32();
    r.selfIllumMapAmount = f.F32();
    r.selfIllumSwitch = f.I32();
    r.selfIllumFile = f.String();
    EXPECT_EQ(f.Remaining(), 0u);
    return r;
}

const json& MapOf(const json& material, const std::string& channel) {
    for (const json& map : material.at("maps"))
        if (map.at("channel") == channel)
            return map;
    throw std::runtime_error("no channel " + channel);
}

void ExpectColour(const json& reported, const std::array<float, 3>& returned, const std::string& what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(reported.at(i).get<double>(), returned[i], 1e-5) << what;
}

// Two exchanges on the demo scene: one with every map and every value but the shading, one with the
// shading too. The shading is applied after the specular fields and metal shading has no specular
// channel, so a specular map lands only on a material that is Blinn before and after.
TEST_F(ExchangeResult, EveryChannelAndValueThePainterReturnsLandsOnItsMaterialChannel) {
    PainterScript painter(folder, "paint");
    for (const bool shading : {false, true}) {
        const std::string kept = folder + (shading ? "\\kept-shading.bin" : "\\kept-return.bin");
        ExtraPainterOptions options({{"QMPAINT_MAPS", "specular,bump,opacity,selfillum"},
                                     {"QMPAINT_VALUES", shading ? "colours,shininess,shading,selfillum"
                                                                : "colours,shininess,selfillum"},
                                     {"QMPAINT_KEEP_RETURN", kept}});
        ProgramRun run = Qhost("--scene " + Quoted(Scene("exchange-demo.json")) +
                               " --open-utility \"Quillmere 3D Exchange\" --press \"Export Scene\" --report");
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_FALSE(PathExists(exchangePath)) << "the import deletes the return file";
        const ExchangeFile returned = ReadExchangeFile(kept);
        ASSERT_EQ(returned.error, "") << "the painter keeps a whole copy of the return file";
        std::vector<json> reports = Reports(run);
        ASSERT_EQ(reports.size(), 1u) << run.out;
        std::map<std::string, json> materials;
        for (const json& material : reports[0].at("materials"))
            materials[material.at("name")] = material;

        const std::vector<const ExchangeChunk*> chunks = ChunksWithId(returned, 10); // CHUNK_RETURN_MATERIAL
        ASSERT_EQ(chunks.size(), 3u) << "Wood, Paint and Brass";
        for (const ExchangeChunk* chunk : chunks) {
            const Returned r = Decode(*chunk);
            const json& m = materials.at(chunk->name);
            const std::string name = chunk->name + (shading ? " (with shading)" : "");
            EXPECT_EQ(r.mask, shading ? 0x3F803FFDu : 0x3F803F7Du)
                << name << ": every field the painter fills";
            ExpectColour(m.at("diffuse"), r.diffuse, name + " diffuse colour");
            ExpectColour(m.at("specular"), r.specular, name + " specular colour");
            // The painter returns the other shading: Wood and Paint were Blinn, Brass was metal.
            const bool metalBefore = chunk->name == "Brass";
            const bool metalAfter = shading ? r.metal != 0 : metalBefore;
            EXPECT_EQ(metalAfter, shading != metalBefore) << name;
            EXPECT_EQ(m.at("shader"), metalAfter ? "metal" : "blinn") << name;
            EXPECT_NEAR(m.at("specularLevel").get<double>(), r.specularLevel, 1e-5) << name;
            EXPECT_NEAR(m.at("glossiness").get<double>(), r.glossiness, 1e-5) << name;
            // The shader decides which of the two self-illumination values applies.
            if (m.at("selfIllumColor").is_null()) {
                EXPECT_NEAR(m.at("selfIllum").get<double>(), r.selfIllumAmount, 1e-5) << name;
            } else {
                ExpectColour(m.at("selfIllumColor"), r.selfIllumColour, name + " self-illumination colour");
            }
            const struct {
                const char* channel;
                const std::string& file;
                double amount;
            } maps[] = {{"diffuse", r.diffuseFile, -1},
                        {"specular", r.specularFile, r.specularAmount},
                        {"bump", r.bumpFile, r.bumpAmount},
                        {"opacity", r.opacityFile, -1},
                        {"selfIllumination", r.selfIllumFile, r.selfIllumMapAmount}};
            for (const auto& expected : maps) {
                const json& map = MapOf(m, expected.channel);
                if (expected.channel == std::string("specular") && (metalBefore || metalAfter)) {
                    if (metalAfter)
                        EXPECT_EQ(map.at("index"), -1) << name << ": metal has no specular colour";
                    else
                        EXPECT_EQ(map.at("state"), 0) << name << ": the map came while the shading was metal";
                    EXPECT_TRUE(map.at("file").is_null()) << name;
                    continue;
                }
                EXPECT_EQ(map.at("state"), 2) << name << " " << expected.channel << " switched on";
                EXPECT_EQ(map.at("texture"), "bitmap") << name << " " << expected.channel;
                EXPECT_EQ(map.at("file"), expected.file) << name << " " << expected.channel;
                const std::string painted =
                    expected.channel == std::string("selfIllumination") ? "selfillum" : expected.channel;
                EXPECT_NE(expected.file.find("_" + painted + ".png"), std::string::npos)
                    << name << ": the " << expected.channel << " channel got the file painted for it";
                if (expected.amount >= 0) {
                    EXPECT_NEAR(map.at("amount").get<double>(), expected.amount, 1e-5)
                        << name << " " << expected.channel;
                }
                EXPECT_TRUE(PathExists(expected.file)) << expected.file;
            }
        }
    }
}

// The host keeps running while the painter works: a script deletes an instance and a node whose
// material goes with it, gives a node a new material and frees a sub-material. What still has its
// target gets the painter's work; the rest is skipped, and the host goes on.
TEST_F(ExchangeResult, ASceneChangedDuringTheWaitGetsOnlyWhatIsStillThere) {
    PainterScript painter(folder, "paint", 3000);

    ProgramRun run =
        Qhost("--scene " + Quoted(Scene("exchange-demo.json")) +
              " --open-utility \"Quillmere 3D Exchange\" --while-modal delete:Crate02"
              " --while-modal delete:Lamp --while-modal assign:Floor=Fresh --while-modal free:Paint"
              " --press \"Export Scene\" --report");
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_FALSE(PathExists(exchangePath));
    std::vector<json> reports = Reports(run);
    ASSERT_EQ(reports.size(), 1u) << run.out;
    std::map<std::string, json> modifiers = Modifiers(reports[0]);
    EXPECT_EQ(modifiers.count("Crate02"), 0u);
    EXPECT_EQ(modifiers.count("Lamp"), 0u);
    for (const char* node : {"Crate01", "Crate03", "Floor"})
        EXPECT_EQ(modifiers.at(node), json::array({"QuillmereUVWImport"})) << node;
    EXPECT_EQ(Objects(reports[0]).at("Crate03"), Objects(reports[0]).at("Crate01"));

    // The painter returned a texture for each exported material: Wood, still used through the crates'
    // material, takes it; Fresh was not exported; Paint and Brass are gone.
    std::map<std::string, json> materials;
    for (const json& material : reports[0].at("materials"))
        materials[material.at("name")] = material;
    EXPECT_EQ(materials.count("Paint"), 0u);
    EXPECT_EQ(materials.count("Brass"), 0u);
    EXPECT_TRUE(materials.at("Wood").at("maps")[1].at("file").is_string()) << materials.at("Wood").dump();
    EXPECT_TRUE(materials.at("Fresh").at("maps")[1].at("file").is_null()) << materials.at("Fresh").dump();
}

} // namespace
