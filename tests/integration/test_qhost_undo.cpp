// qhost.exe's Edit menu from the command line (--undo, --redo) after whole exchanges of the bundled scene
// with the real quillex.dlu and qmpaint.exe: one undo gives back the report and the picture from before
// the exchange, one redo the report after it.
#include "windows/exchange_host.h"
#include "windows/registry_values.h"
#include "windows/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Reads the whole file as bytes, so reports and PNG files are compared exactly.
std::string FileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class QhostUndo : public ::testing::Test {
  protected:
    void SetUp() override {
        // Each test gets a folder named after it; the stored settings put the exchange file in
        // that folder and point the painter setting at qmpaint.exe.
        folder = FreshFolder(std::string("qhost-undo-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        SetSetting("DefaultTexturePath", folder + "\\qmexchange.bin");
        SetSetting("QuillmerePath", ProgramFolder() + "\\qmpaint.exe");
        char scene[MAX_PATH];
        GetFullPathNameA(QX_SOURCE_DIR "/scenes/exchange-demo.json", sizeof scene, scene, nullptr);
        sceneFile = scene;
    }

    ProgramRun Qhost(const std::string& options) {
        // Every run loads exchange-demo.json and renders at 320x180, so pictures from the same run
        // are comparable byte for byte.
        return RunProgram(Quoted(ProgramFolder() + "\\qhost.exe") + " --scene " + Quoted(sceneFile) +
                              " --size 320x180 " + options,
                          folder);
    }

    std::string In(const std::string& name) const { return folder + "\\" + name; }

    CleanRegistry registry;
    std::string folder;
    std::string sceneFile;
};

TEST_F(QhostUndo, OneUndoGivesBackTheSceneBeforeTheExchangeAndOneRedoTheSceneAfterIt) {
    struct Case {
        const char* what;
        const char* exchange;
    };
    // Both exchanges are checked within one process: the whole scene, and one node picked by name.
    const Case cases[] = {
        {"the whole scene", "--press \"Export Scene\""},
        // Crate02 shares its object with Crate01 and Crate03: all three get the new stack.
        {"an instance", "--press \"Export Object\" --pick Crate02"},
    };
    // The cases share the folder, so the second overwrites the first one's reports and pictures.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PainterScript painter(folder, "paint");
        const std::string before = In("before.json"), after = In("after.json"), undone = In("undone.json"),
                          redone = In("redone.json");
        // One process runs the options in order: report and picture before, the exchange, report
        // after, undo, report and picture, redo, report.
        ProgramRun run = Qhost("--report " + Quoted(before) + " --render " + Quoted(In("before.png")) +
                               " --open-utility \"Quillmere 3D Exchange\" " + c.exchange + " --report " +
                               Quoted(after) + " --undo --report " + Quoted(undone) + " --render " +
                               Quoted(In("undone.png")) + " --redo --report " + Quoted(redone));
        ASSERT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_NE(run.err.find("qhost: undone \"Quillmere 3D Exchange\"\n"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("qhost: redone \"Quillmere 3D Exchange\"\n"), std::string::npos) << run.err;
        // An ASSERT, because an exchange that changed nothing would let the undo and redo checks
        // pass without meaning anything.
        ASSERT_NE(FileText(after), FileText(before)) << "the exchange changed nothing";
        EXPECT_EQ(FileText(undone), FileText(before));
        // EXPECT_TRUE on == keeps the two PNG files' bytes out of the failure message.
        EXPECT_TRUE(FileText(In("undone.png")) == FileText(In("before.png"))) << "the pictures differ";
        EXPECT_EQ(FileText(redone), FileText(after));
    }
}

TEST_F(QhostUndo, UndoAndRedoWithoutAStepFailTheRunAndSayWhy) {
    // Without any exchange there is no step, so each option alone must fail with status 1 and its
    // message.
    const struct {
        const char* option;
        const char* message;
    } cases[] = {{"--undo", "qhost: --undo: there is no step to undo\n"},
                 {"--redo", "qhost: --redo: there is no step to redo\n"}};
    for (const auto& c : cases) {
        ProgramRun run = Qhost(c.option);
        EXPECT_EQ(run.exitCode, 1u) << c.option;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
