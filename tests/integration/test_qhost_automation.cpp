// Scripted runs of qhost.exe with the real quillex.dlu: the automation options drive the utility
// panel, the viewport and the dialogs from the command line, and a dialog nobody answers fails the run.
#include "windows/exchange_host.h"
#include "windows/registry_values.h"
#include "windows/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

class QhostAutomation : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = FreshFolder(std::string("qhost-") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        exchangePath = folder + "\\qmexchange.bin";
        char scene[MAX_PATH];
        GetFullPathNameA(QX_SOURCE_DIR "/scenes/cube.json", sizeof scene, scene, nullptr);
        sceneFile = scene;
    }

    // The stored settings of a user who has chosen the folder and the painter before.
    void StoreSettings() {
        SetSetting("DefaultTexturePath", exchangePath);
        SetSetting("QuillmerePath", ProgramFolder() + "\\qmpaint.exe");
    }

    ProgramRun Qhost(const std::string& options) {
        return RunProgram(Quoted(ProgramFolder() + "\\qhost.exe") + " --scene " + Quoted(sceneFile) +
                              " --open-utility \"Quillmere 3D Exchange\" " + options,
                          folder);
    }

    CleanRegistry registry;
    std::string folder;
    std::string exchangePath;
    std::string sceneFile;
};

TEST_F(QhostAutomation, PressingExportSceneRunsTheWholeExchangeAndTheReportShowsTheReturnedCoordinates) {
    StoreSettings();
    PainterScript painter(folder, "paint");

    ProgramRun run = Qhost("--press \"Export Scene\" --report");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(painter.Lines("parameter: ").size(), 1u);
    EXPECT_NE(run.out.find("\"modifiers\": [\"QuillmereUVWImport\"]"), std::string::npos) << run.out;
}

TEST_F(QhostAutomation, APickOnANamedNodeExportsItAndAMissFailsTheRunWithAMessage) {
    StoreSettings();
    PainterScript painter(folder, "paint");

    ProgramRun picked = Qhost("--press \"Export Object\" --pick Box01");
    EXPECT_EQ(picked.exitCode, 0u) << picked.err;
    EXPECT_EQ(painter.Lines("returned coordinates for ").at(0).substr(0, 8), "1 meshes");

    ProgramRun missed = Qhost("--press \"Export Object\" --pick Camera01");
    EXPECT_EQ(missed.exitCode, 1u);
    EXPECT_NE(missed.err.find("--pick Camera01: no hit"), std::string::npos) << missed.err;
    EXPECT_EQ(painter.Lines("parameter: ").size(), 1u) << "the miss started no exchange";
}

TEST_F(QhostAutomation, AnsweredDialogsAreLoggedWithWhatTheyShowed) {
    ProgramRun run =
        Qhost("--dialog-log " + Quoted(folder + "\\dialogs.txt") + " --answer-folder " +
              Quoted("Browse for Folder=" + folder) + " --press \"Set Default Texture Path...\"");
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_EQ(ReadSettingValue("DefaultTexturePath"), folder + "\\qmexchange.bin");
    std::ifstream log(folder + "\\dialogs.txt");
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line.rfind("Browse for Folder\t", 0), 0u) << line;
    EXPECT_NE(line.find("Choose Default Texture Path"), std::string::npos) << line;
    EXPECT_NE(line.find("\towner disabled"), std::string::npos) << line;
}

TEST_F(QhostAutomation, ADialogThatNobodyAnswersFailsTheRunAndSaysWhatItShowed) {
    // Too long for the launch parameter (over 217 characters), short enough to be read (under 256).
    SetSetting("DefaultTexturePath",
               folder + "\\" + std::string(230 - folder.size(), 'x') + "\\qmexchange.bin");
    ProgramRun run = Qhost("--dialog-timeout 0.5 --press \"Export Scene\"");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(
        run.err.find("--press Export Scene: dialog \"Quillmere 3D Exchange\" was not answered within 500 ms; "
                     "it showed: The exchange file path is too long for Quillmere 3D:"),
        std::string::npos)
        << run.err;
}

// The connection dialog is answered by the painter, however long it works: the dialog timeout does not
// run while the painter does, and --program-timeout bounds that wait.
TEST_F(QhostAutomation, APainterThatWorksLongerThanTheDialogTimeoutStillAnswersTheConnectionDialog) {
    StoreSettings();
    {
        PainterScript painter(folder, "paint", 3500);
        ProgramRun run = Qhost("--dialog-timeout 1 --press \"Export Scene\" --report");
        EXPECT_EQ(run.exitCode, 0u) << run.err;
        EXPECT_NE(run.out.find("\"modifiers\": [\"QuillmereUVWImport\"]"), std::string::npos) << run.out;
        EXPECT_FALSE(PathExists(exchangePath)) << "the return file was applied and deleted";
    }
    // Past --program-timeout the wait is cancelled; the question that follows is not answered here
    // either, so the run ends (status 3) saying both.
    PainterScript painter(folder, "paint", 8000);
    ProgramRun bounded = Qhost("--dialog-timeout 1 --program-timeout 1 --press \"Export Scene\"");
    EXPECT_EQ(bounded.exitCode, 3u);
    EXPECT_NE(bounded.err.find("dialog \"Quillmere 3D Exchange\" was not answered within 1000 ms while the "
                               "program that the host started ran; it showed: Waiting for Quillmere"),
              std::string::npos)
        << bounded.err;
}

TEST_F(QhostAutomation, AnAnswerForADialogThatNeverOpensFailsTheRun) {
    ProgramRun run = Qhost("--answer \"Quillmere 3D Exchange=YES\" --press \"Export Object\"");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(
        run.err.find("--press Export Object: expected dialog \"Quillmere 3D Exchange\" was never shown"),
        std::string::npos)
        << run.err;
}

} // namespace
