// The utility panel of the real quillex.dlu in a host with real windows, under Wine: its buttons,
// the Export Object pick mode, whole exchanges with the reference painter (qmpaint.exe, started by
// the plug-in), the connection dialog, the settings dialogs and the registry.
#include "windows/exchange_host.h"
#include "windows/registry_values.h"
#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace {

using namespace std::chrono_literals;

// The name that SetUp passes to OpenUtility; the first test also finds the same text as the page
// title.
const char utilityName[] = "Quillmere 3D Exchange";
const char exchangeCaption[] = "Quillmere 3D Exchange";
// The whole text of the connection dialog that an exchange keeps open while it waits, and the
// caption-less filter that steps use to pick that dialog out from the interruption question.
const char waitingCaption[] = "Waiting for Quillmere";
// Checked as a substring of the message box shown after the connection dialog's Cancel, so text
// added around it still passes.
const char interruptQuestion[] =
    "Do you really want to interrupt the connection?\nMaterial and UV changes will be lost!";
// Window captions that EnterFile, ChooseFolder and PressButton steps match: the open-file dialog
// for the painter's executable and the shell's folder browser.
const char executableDialog[] = "Select Quillmere Executable";
const char folderBrowser[] = "Browse for Folder";

// Each test starts with a fresh folder named after the test, the exchange path inside it, the
// reference painter's path and the utility's page open. registry is declared before host, so it is
// constructed first and destroyed last, around the host's whole lifetime.
class ExchangePanel : public ::testing::Test {
  protected:
    void SetUp() override {
        // Naming the folder after the running test gives every test its own exchange file and
        // painter log.
        folder = FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        exchangePath = folder + "\\qmexchange.bin";
        painterPath = ProgramFolder() + "\\qmpaint.exe";
        // A fatal failure in SetUp stops the test before its body runs, so no test drives a host
        // without the page.
        ASSERT_EQ(OpenUtility(&host.ip, utilityName), 1);
    }

    // The stored settings of a user who has chosen the folder and the painter before.
    void StoreSettings() {
        // With both values stored, an exchange asks nothing before launching: the Export Scene
        // test checks that no dialog was seen.
        SetSetting("DefaultTexturePath", exchangePath);
        SetSetting("QuillmerePath", painterPath);
    }

    // Runs the press inside host.Drive, which answers the dialogs that appear, one step each in
    // the given order. As the tests read it, the Outcome holds the press's result, a failure text
    // that stays empty when every step matched, and the dialogs seen in order.
    Outcome Press(const char* button, std::vector<DialogStep> steps = {}) {
        return host.Drive(std::move(steps), [&] { return PressRollupButton(&host.ip, button); });
    }

    // The Export Object button, found by its control id given as text rather than by its label, so
    // that it can be read as a CustButton.
    ICustButton* PickButton() { return GetICustButton(FindRollupControl(&host.ip, "1002")); }

    // A missing button counts as unchecked; the handle from GetICustButton is released before
    // returning.
    bool PickButtonChecked() {
        ICustButton* button = PickButton();
        BOOL checked = button && button->IsChecked();
        ReleaseICustButton(button);
        return checked;
    }

    // The launch parameter that the plug-in gives for exchangePath, with any window digits.
    std::regex ParameterFor(const std::string& path) {
        // Puts a backslash before every regex metacharacter, backslashes included ("$&" is the
        // matched character), so the path matches literally: "C:\a.bin" becomes "C:\\a\.bin".
        std::string escaped = std::regex_replace(path, std::regex(R"([\\.^$|()\[\]{}*+?])"), R"(\$&)");
        // The parameter is a quoted string: the prefix, eight lowercase hex digits for the window,
        // then the path with no separator. The fixed part counts 1 + 28 + 8 + 1 = 38 characters,
        // so a 217-character path makes 255.
        return std::regex("\"PLUGIN_MESSAGE_1001377:hWnd:[0-9a-f]{8}" + escaped + "\"");
    }

    CleanRegistry registry;
    ExchangeHost host;
    std::string folder;
    std::string exchangePath;
    std::string painterPath;
};

// ---------------------------------------------------------------------------------------------------
// The page
// ---------------------------------------------------------------------------------------------------

TEST_F(ExchangePanel, OpeningTheUtilityAddsItsPageWithTheSixButtonsAndReopeningAddsAFreshOne) {
    // SetUp opened the utility once, so exactly one page is expected here.
    ASSERT_EQ(RollupPageCount(&host.ip), 1);
    EXPECT_STREQ(GetRollupPageTitle(&host.ip, 0), "Quillmere 3D Exchange");
    for (const char* label : {"Export Object", "Export Selected", "Export Scene", "Set Quillmere 3D Path...",
                              "Set Default Texture Path...", "Close"})
        EXPECT_NE(FindRollupControl(&host.ip, label), nullptr) << label;
    ICustButton* pick = PickButton();
    ASSERT_NE(pick, nullptr) << "the Export Object button is a CustButton";
    ReleaseICustButton(pick);
    EXPECT_FALSE(PickButtonChecked());

    // The first page's window is kept so that, after Close, the test can prove it was destroyed
    // and that reopening made a new window instead of showing it again.
    HWND firstPage = GetRollupPage(&host.ip, 0);
    ASSERT_EQ(PressRollupButton(&host.ip, "Close"), 1);
    EXPECT_EQ(OpenUtilityName(&host.ip), nullptr);
    EXPECT_EQ(RollupPageCount(&host.ip), 0);
    EXPECT_FALSE(IsWindow(firstPage));

    ASSERT_EQ(OpenUtility(&host.ip, utilityName), 1);
    EXPECT_EQ(RollupPageCount(&host.ip), 1);
    EXPECT_TRUE(IsWindow(GetRollupPage(&host.ip, 0)));
}

// IDOK has the value 1; the high word 0x1234 is an arbitrary notification code, and the page
// closes anyway.
TEST_F(ExchangePanel, ACommandWithControlIdOneClosesTheUtilityWhateverItsNotificationCode) {
    HWND page = GetRollupPage(&host.ip, 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDOK, 0x1234), 0);
    EXPECT_EQ(OpenUtilityName(&host.ip), nullptr);
    EXPECT_EQ(RollupPageCount(&host.ip), 0);
}

// ---------------------------------------------------------------------------------------------------
// Exchanges
// ---------------------------------------------------------------------------------------------------

TEST_F(ExchangePanel, ExportSceneWithStoredSettingsLaunchesThePainterWaitsForItAndImportsItsAnswer) {
    // Stored settings keep the press free of dialogs, so Press needs no steps.
    StoreSettings();
    INode* first = host.AddBox("Box01");
    INode* second = host.AddBox("Box02");
    PainterScript painter(folder, "paint", 1500);

    Outcome outcome = Press("Export Scene");
    EXPECT_EQ(outcome.result, 1);
    EXPECT_EQ(outcome.failures, "");
    EXPECT_TRUE(outcome.seen.empty()) << "a stored path asks nothing";

    // Lines returns the rest of each painter log line that starts with the prefix; the whole
    // quoted parameter must match, so the prefix is not part of it.
    std::vector<std::string> parameters = painter.Lines("parameter: ");
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_TRUE(std::regex_match(parameters[0], ParameterFor(exchangePath))) << parameters[0];
    // The wait ended on the painter's message, after its work: it had answered before the press returned.
    EXPECT_EQ(painter.Lines("answered: ").size(), 1u);
    // The first eight characters hold the count, "2 meshes" for the two boxes.
    EXPECT_EQ(painter.Lines("returned coordinates for ").at(0).substr(0, 8), "2 meshes");
    EXPECT_EQ(host.ReturnedModifiers(first), 1);
    EXPECT_EQ(host.ReturnedModifiers(second), 1);
    // The painter's answer was read, applied and the file removed within the press.
    EXPECT_FALSE(PathExists(exchangePath)) << "the return file is deleted after the import";
}

TEST_F(ExchangePanel, ExportSelectedSendsOnlyTheSelectedNodes) {
    StoreSettings();
    INode* first = host.AddBox("Box01");
    INode* second = host.AddBox("Box02");
    const char* selection[] = {"Box02"};
    // Only Box02 is selected, so Box01 must come back with no returned modifier.
    ASSERT_EQ(SelectNodes(&host.ip, selection, 1), 1);
    PainterScript painter(folder, "paint");

    Outcome outcome = Press("Export Selected");
    EXPECT_EQ(outcome.failures, "");
    // The second argument of Lines is the number of lines to wait for; one exchange writes one.
    EXPECT_EQ(painter.Lines("returned coordinates for ", 1).at(0).substr(0, 8), "1 meshes");
    EXPECT_EQ(host.ReturnedModifiers(first), 0);
    EXPECT_EQ(host.ReturnedModifiers(second), 1);
}

TEST_F(ExchangePanel, ExportObjectExportsThePickedNodeAndEndsThePickMode) {
    StoreSettings();
    INode* first = host.AddBox("Box01");
    INode* second = host.AddBox("Box02");
    PainterScript painter(folder, "paint");

    // Pressing Export Object only starts the pick mode: nothing is exported until a node is
    // clicked.
    ASSERT_EQ(PressRollupButton(&host.ip, "Export Object"), 1);
    EXPECT_NE(host.ip.GetPickMode(), nullptr);
    EXPECT_TRUE(PickButtonChecked());

    // ClickNode reports 1 for a hit; the exchange runs inside Drive because a hit starts it and
    // its dialogs need answering.
    Outcome outcome = host.Drive({}, [&] { return ClickNode(&host.ip, "Box02"); });
    EXPECT_EQ(outcome.result, 1) << "a renderable geometric object is a hit";
    EXPECT_EQ(outcome.failures, "");
    EXPECT_EQ(painter.Lines("returned coordinates for ", 1).at(0).substr(0, 8), "1 meshes");
    EXPECT_EQ(host.ReturnedModifiers(first), 0);
    EXPECT_EQ(host.ReturnedModifiers(second), 1);
    // A successful pick ends the mode and unchecks the button, so a second export needs a new
    // press.
    EXPECT_EQ(host.ip.GetPickMode(), nullptr);
    EXPECT_FALSE(PickButtonChecked());
}

TEST_F(ExchangePanel, ThePickModeHitsOnlyRenderableGeometryAndARightClickEndsItWithoutExport) {
    StoreSettings();
    // A box made non-renderable keeps geometry but fails the renderable rule, separating that rule
    // from the lights, camera, shape and dummy, which are not geometry.
    GeomObject* hiddenFromRenderer = NewBoxObject(5, 5, 5);
    hiddenFromRenderer->SetRenderable(FALSE);
    host.AddNode("Light01", NewDefaultLight(OMNI_LIGHT));
    host.AddNode("Camera01", NewDefaultCamera(FALSE));
    host.AddNode("Shape01", NewSplineShape());
    host.AddNode("Dummy01", NewDummyObject());
    host.AddNode("NotRendered", hiddenFromRenderer);
    host.AddBox("Box01");
    PainterScript painter(folder, "paint");

    ASSERT_EQ(PressRollupButton(&host.ip, "Export Object"), 1);
    // Each miss returns 0, raises no dialog and leaves the mode running for the next click.
    for (const char* name : {"Light01", "Camera01", "Shape01", "Dummy01", "NotRendered"}) {
        Outcome outcome = host.Drive({}, [&] { return ClickNode(&host.ip, name); });
        EXPECT_EQ(outcome.result, 0) << name << " is no hit";
        EXPECT_EQ(outcome.failures, "");
        EXPECT_NE(host.ip.GetPickMode(), nullptr) << "a miss keeps the mode";
    }
    // The right click ends the mode without export: neither the exchange file nor the painter's
    // log exists afterwards.
    EXPECT_EQ(RightClickViewport(&host.ip), 1);
    EXPECT_EQ(host.ip.GetPickMode(), nullptr);
    EXPECT_FALSE(PickButtonChecked());
    EXPECT_FALSE(PathExists(exchangePath));
    EXPECT_FALSE(PathExists(painter.logPath)) << "nothing was exported or launched";
}

TEST_F(ExchangePanel, ClosingTheUtilityOrStartingAnotherCommandModeEndsThePickMode) {
    ASSERT_EQ(PressRollupButton(&host.ip, "Export Object"), 1);
    // Starting the host's select mode replaces the pick mode, which must uncheck the button as
    // well.
    StartSelectMode(&host.ip);
    EXPECT_EQ(host.ip.GetPickMode(), nullptr);
    EXPECT_FALSE(PickButtonChecked());

    ASSERT_EQ(PressRollupButton(&host.ip, "Export Object"), 1);
    ASSERT_TRUE(PickButtonChecked());
    // Close ends the pick mode together with the page.
    ASSERT_EQ(PressRollupButton(&host.ip, "Close"), 1);
    EXPECT_EQ(host.ip.GetPickMode(), nullptr);
    EXPECT_EQ(OpenUtilityName(&host.ip), nullptr);
    EXPECT_EQ(RollupPageCount(&host.ip), 0);
}

// ---------------------------------------------------------------------------------------------------
// The connection dialog
// ---------------------------------------------------------------------------------------------------

TEST_F(ExchangePanel, CancelAnsweredNoKeepsTheConnectionAndThePaintersMessageStillEndsTheWait) {
    StoreSettings();
    INode* box = host.AddBox("Box01");
    PainterScript painter(folder, "paint", 4000);

    // The first step cancels the waiting dialog and the second answers No to the interruption
    // question, so the wait must go on until the painter's own message ends it.
    Outcome outcome = Press("Export Scene", {PressButton(exchangeCaption, IDCANCEL, waitingCaption),
                                             PressButton(exchangeCaption, IDNO, "interrupt")});
    EXPECT_EQ(outcome.failures, "");
    ASSERT_EQ(outcome.seen.size(), 2u);
    EXPECT_EQ(outcome.seen[0].text, waitingCaption);
    // The host's main window stays disabled for as long as the connection dialog is up.
    EXPECT_TRUE(outcome.seen[0].ownerDisabled) << "the host's main window is disabled while it waits";
    EXPECT_EQ(outcome.seen[1].caption, exchangeCaption);
    EXPECT_NE(outcome.seen[1].text.find(interruptQuestion), std::string::npos) << outcome.seen[1].text;
    // Despite the Cancel, the painter's answer arrived and its modifier was applied.
    EXPECT_EQ(painter.Lines("answered: ").size(), 1u);
    EXPECT_EQ(host.ReturnedModifiers(box), 1);
}

TEST_F(ExchangePanel, CancelAnsweredYesEndsTheWaitAndTheUnchangedFileAppliesNothing) {
    StoreSettings();
    INode* box = host.AddBox("Box01");
    // The "never" script starts but does not answer, so only the dialog can end the wait.
    PainterScript painter(folder, "never");

    Outcome outcome = Press("Export Scene", {PressButton(exchangeCaption, IDCANCEL, waitingCaption),
                                             PressButton(exchangeCaption, IDNO, "interrupt"),
                                             PressButton(exchangeCaption, IDCANCEL, waitingCaption),
                                             PressButton(exchangeCaption, IDYES, "interrupt")});
    EXPECT_EQ(outcome.failures, "");
    // After No, the same waiting dialog is still up, so the second Cancel finds it and Yes ends
    // the exchange.
    EXPECT_EQ(outcome.seen.size(), 4u) << "after No the same dialog was still waiting";
    EXPECT_EQ(painter.Lines("parameter: ", 1).size(), 1u);
    EXPECT_EQ(host.ReturnedModifiers(box), 0);
    // Ending the wait by the interruption still deletes the exchange file although nothing was
    // imported.
    EXPECT_FALSE(PathExists(exchangePath));
}

// A painter that died while it wrote its answer leaves the first chunks of a return file. The user
// who then cancels was told that the changes will be lost: none of them is applied.
TEST_F(ExchangePanel, CancelAfterAPainterDiedMidWriteAppliesNothing) {
    StoreSettings();
    INode* box = host.AddBox("Box01");
    PainterScript painter(folder, "never");
    DialogStep cancel = PressButton(exchangeCaption, IDCANCEL, waitingCaption);
    // Runs before Cancel is pressed, so the cut return file is already in place when the user
    // confirms the interruption.
    cancel.beforeAnswer = [&] {
        ChunkFile out;
        ASSERT_EQ(out.Open(exchangePath.c_str(), ChunkFile::ForWriting), 1);
        // The UV chunk is keyed by the box node's address, the key under which the import looks
        // for its target.
        out.BeginChunk(CHUNK_RETURN_UV, reinterpret_cast<uintptr_t>(box), "uv");
        // 12 faces, each with three corners of three floats, hence 12 * 9 floats; all zero.
        const int32_t faces = 12;
        const float corners[12 * 9] = {};
        out.Write(&faces, sizeof faces);
        out.Write(corners, sizeof corners);
        out.EndChunk();
        out.BeginChunk(CHUNK_RETURN_MATERIAL, 1, "cut");
        // Only 64 bytes of the material chunk are written before it is closed.
        out.Write(corners, 64);
        out.EndChunk();
        ASSERT_EQ(out.Close(), 1);
        // Cut in the material chunk: its last bytes and the end chunk are missing.
        std::filesystem::resize_file(exchangePath, std::filesystem::file_size(exchangePath) - 64);
    };

    Outcome outcome = Press("Export Scene", {cancel, PressButton(exchangeCaption, IDYES, "interrupt")});
    EXPECT_EQ(outcome.failures, "");
    // The complete UV chunk before the cut one is not applied either: the box gets no modifier.
    EXPECT_EQ(host.ReturnedModifiers(box), 0);
    EXPECT_FALSE(PathExists(exchangePath));
}

TEST_F(ExchangePanel, TheHiddenOkCommandEndsTheWaitWithoutAsking) {
    StoreSettings();
    INode* box = host.AddBox("Box01");
    PainterScript painter(folder, "never");

    // Pressing OK on the waiting dialog ends the exchange at once: only one dialog was seen and
    // nothing was applied.
    Outcome outcome = Press("Export Scene", {PressButton(exchangeCaption, IDOK, waitingCaption)});
    EXPECT_EQ(outcome.failures, "");
    EXPECT_EQ(outcome.seen.size(), 1u);
    EXPECT_EQ(host.ReturnedModifiers(box), 0);
    EXPECT_FALSE(PathExists(exchangePath));
}

// ---------------------------------------------------------------------------------------------------
// Launch failures and the executable
// ---------------------------------------------------------------------------------------------------

TEST_F(ExchangePanel, AFailedLaunchAsksForTheExecutableStoresItAndLaunchesWithoutExportingAgain) {
    // The stored executable lies in a folder that does not exist, so the launch fails and the user
    // is asked.
    std::string missing = folder + "\\gone\\qmpaint.exe";
    SetSetting("DefaultTexturePath", exchangePath);
    SetSetting("QuillmerePath", missing);
    host.AddBox("Box01");
    PainterScript painter(folder, "never");

    // While the executable is asked for, the exchange file is moved away: a second export would
    // write a new one.
    std::string moved = folder + "\\moved.bin";
    DialogStep choose = EnterFile(executableDialog, painterPath);
    choose.beforeAnswer = [&] { MoveFileA(exchangePath.c_str(), moved.c_str()); };
    Outcome outcome = Press("Export Scene", {choose, PressButton(exchangeCaption, IDCANCEL, waitingCaption),
                                             PressButton(exchangeCaption, IDYES, "interrupt")});
    EXPECT_EQ(outcome.failures, "");
    // The chosen executable replaced the stored one.
    EXPECT_EQ(ReadSettingValue("QuillmerePath"), painterPath);
    std::vector<std::string> parameters = painter.Lines("parameter: ", 1);
    ASSERT_EQ(parameters.size(), 1u);
    // The second launch still names the original exchange path although that file was moved away
    // during the prompt.
    EXPECT_TRUE(std::regex_match(parameters[0], ParameterFor(exchangePath))) << parameters[0];
    EXPECT_TRUE(PathExists(moved));
    EXPECT_FALSE(PathExists(exchangePath)) << "the export was not repeated";
}

TEST_F(ExchangePanel, CancellingTheExecutablePromptEndsTheExchangeAndLeavesTheFile) {
    std::string missing = folder + "\\gone\\qmpaint.exe";
    SetSetting("DefaultTexturePath", exchangePath);
    SetSetting("QuillmerePath", missing);
    INode* box = host.AddBox("Box01");

    Outcome outcome = Press("Export Scene", {PressButton(executableDialog, IDCANCEL)});
    EXPECT_EQ(outcome.failures, "");
    // Cancelling the prompt leaves the exported file where it was and the stored executable
    // unchanged.
    EXPECT_TRUE(PathExists(exchangePath));
    EXPECT_EQ(host.ReturnedModifiers(box), 0);
    EXPECT_EQ(ReadSettingValue("QuillmerePath"), missing);
}

TEST_F(ExchangePanel, WithoutStoredExecutableOrAssociationTheDefaultNameIsFoundOnThePath) {
    SetSetting("DefaultTexturePath", exchangePath);
    // The painter is copied under "ORVELIN XL.exe" into a fresh folder placed first in PATH, so
    // only a search of PATH can find it.
    std::string programs = FreshFolder("orvelin programs");
    ASSERT_TRUE(CopyFileA(painterPath.c_str(), (programs + "\\ORVELIN XL.exe").c_str(), FALSE));
    char oldPath[32768];
    DWORD length = GetEnvironmentVariableA("PATH", oldPath, sizeof oldPath);
    // When PATH does not fit the buffer, GetEnvironmentVariableA returns the needed size and fills
    // nothing, so the saved value is empty; an absent PATH also gives length 0.
    std::string savedPath(oldPath, length < sizeof oldPath ? length : 0);
    SetEnvironmentVariableA("PATH", (programs + ";" + savedPath).c_str());
    INode* box = host.AddBox("Box01");
    PainterScript painter(folder, "paint");

    Outcome outcome = Press("Export Scene");
    // PATH is restored right after the press, before any check, so later tests run with the
    // original search path.
    SetEnvironmentVariableA("PATH", savedPath.c_str());
    EXPECT_EQ(outcome.failures, "");
    EXPECT_EQ(painter.Lines("parameter: ").size(), 1u);
    EXPECT_EQ(host.ReturnedModifiers(box), 1);
    // A program found on PATH is launched but not stored.
    EXPECT_EQ(ReadSettingValue("QuillmerePath"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------------
// The settings buttons
// ---------------------------------------------------------------------------------------------------

TEST_F(ExchangePanel, SetDefaultTexturePathStoresTheChosenFolderAndSelectsItNextTime) {
    // The folder's name has a space, so the stored path must keep it as it is.
    std::string chosen = folder + "\\chosen folder";
    std::filesystem::create_directories(chosen);

    Outcome first = Press("Set Default Texture Path...", {ChooseFolder(folderBrowser, chosen)});
    EXPECT_EQ(first.failures, "");
    ASSERT_EQ(first.seen.size(), 1u);
    // The browser's text names the setting being chosen.
    EXPECT_NE(first.seen[0].text.find("Choose Default Texture Path"), std::string::npos)
        << first.seen[0].text;
    // The chosen folder is stored with "\qmexchange.bin" appended.
    EXPECT_EQ(ReadSettingValue("DefaultTexturePath"), chosen + "\\qmexchange.bin");

    Outcome second = Press("Set Default Texture Path...", {PressButton(folderBrowser, IDCANCEL)});
    EXPECT_EQ(second.failures, "");
    ASSERT_EQ(second.seen.size(), 1u);
    // On the second run the browser starts at the stored folder and shows its path in the status
    // line.
    EXPECT_NE(second.seen[0].text.find(chosen), std::string::npos)
        << "the status line shows the stored folder: " << second.seen[0].text;
    EXPECT_EQ(ReadSettingValue("DefaultTexturePath"), chosen + "\\qmexchange.bin") << "cancel stores nothing";
}

TEST_F(ExchangePanel, ADriveRootKeepsTheShellsBackslashBeforeTheFileName) {
    Outcome outcome = Press("Set Default Texture Path...", {ChooseFolder(folderBrowser, "C:\\")});
    EXPECT_EQ(outcome.failures, "");
    // The shell returns "C:\" with its backslash, and "\qmexchange.bin" is appended after it, so
    // the stored value holds two backslashes in a row.
    EXPECT_EQ(ReadSettingValue("DefaultTexturePath"), "C:\\\\qmexchange.bin");
}

TEST_F(ExchangePanel, SetQuillmerePathStoresTheChosenExecutableAndProposesItNextTime) {
    Outcome first = Press("Set Quillmere 3D Path...", {EnterFile(executableDialog, painterPath)});
    EXPECT_EQ(first.failures, "");
    ASSERT_EQ(first.seen.size(), 1u);
    // With no association and nothing stored, the dialog proposes the default file name.
    EXPECT_EQ(first.seen[0].fileName, "Quillmere_3D.exe") << "no association and nothing stored";
    EXPECT_EQ(ReadSettingValue("QuillmerePath"), painterPath);

    Outcome second = Press("Set Quillmere 3D Path...", {PressButton(executableDialog, IDCANCEL)});
    EXPECT_EQ(second.failures, "");
    ASSERT_EQ(second.seen.size(), 1u);
    // The second dialog proposes the executable stored by the first, shown by its file name.
    EXPECT_NE(second.seen[0].fileName.find("qmpaint.exe"), std::string::npos) << second.seen[0].fileName;
    EXPECT_EQ(ReadSettingValue("QuillmerePath"), painterPath);
}

TEST_F(ExchangePanel, TheExecutableDialogProposesTheProgramOfTheDocumentAssociation) {
    // The association's open command quotes the program path; the dialog proposes that program,
    // and "%1" plays no part.
    SetAssociationCommand("\"C:\\Apps\\ORVELIN XL.exe\" \"%1\"");
    Outcome outcome = Press("Set Quillmere 3D Path...", {PressButton(executableDialog, IDCANCEL)});
    EXPECT_EQ(outcome.failures, "");
    ASSERT_EQ(outcome.seen.size(), 1u);
    EXPECT_NE(outcome.seen[0].fileName.find("ORVELIN XL.exe"), std::string::npos) << outcome.seen[0].fileName;
    // Cancelling stores nothing, even when a program was proposed.
    EXPECT_EQ(ReadSettingValue("QuillmerePath"), std::nullopt);
}

// ---------------------------------------------------------------------------------------------------
// Paths that do not fit, and registry values out of bounds
// ---------------------------------------------------------------------------------------------------

// A path of exactly `length` characters: a folder of folder, then "\qmexchange.bin".
std::string PathOfLength(const std::string& folder, size_t length) {
    // Needs folder.size() + 16 <= length. For a 40-character folder and length 217: 217 - 40 - 1 -
    // 15 = 161 'd's, and 40 + 1 + 161 + 15 = 217.
    const std::string file = "\\qmexchange.bin";
    return folder + "\\" + std::string(length - folder.size() - 1 - file.size(), 'd') + file;
}

// The message of a path that the painting application cannot be told.
std::string TooLong(const std::string& path) {
    // 217 is 255 minus the 38 fixed characters of the launch parameter.
    return "The exchange file path is too long for Quillmere 3D:\n" + path +
           "\nIt can have at most 217 characters. Choose a folder with a shorter path with \"Set Default "
           "Texture Path...\".";
}

TEST_F(ExchangePanel, AnExchangePathOf217CharactersFitsTheLaunchParameter) {
    std::string path = PathOfLength(folder, 217);
    ASSERT_EQ(path.size(), 217u);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SetSetting("DefaultTexturePath", path);
    SetSetting("QuillmerePath", painterPath);
    INode* box = host.AddBox("Box01");
    PainterScript painter(folder, "paint");

    Outcome outcome = Press("Export Scene");
    EXPECT_EQ(outcome.failures, "");
    std::vector<std::string> parameters = painter.Lines("parameter: ", 1);
    ASSERT_EQ(parameters.size(), 1u);
    // 38 fixed characters plus the 217-character path give 255.
    EXPECT_EQ(parameters[0].size(), 255u);
    EXPECT_TRUE(std::regex_match(parameters[0], ParameterFor(path)));
    EXPECT_EQ(host.ReturnedModifiers(box), 1);
}

TEST_F(ExchangePanel, AnExchangePathTooLongForTheLaunchParameterIsRefusedBeforeAnythingIsWritten) {
    // One character more than the 217 that fit.
    std::string path = PathOfLength(folder, 218);
    ASSERT_EQ(path.size(), 218u);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    SetSetting("DefaultTexturePath", path);
    SetSetting("QuillmerePath", painterPath);
    host.AddBox("Box01");
    PainterScript painter(folder, "paint");

    Outcome outcome = Press("Export Scene", {PressButton(exchangeCaption, IDOK, "too long")});
    EXPECT_EQ(outcome.failures, "");
    ASSERT_EQ(outcome.seen.size(), 1u);
    EXPECT_EQ(outcome.seen[0].text, TooLong(path));
    // The refusal comes before the export: no exchange file exists.
    EXPECT_FALSE(PathExists(path));
    EXPECT_FALSE(PathExists(painter.logPath)) << "nothing was launched";
}

// Stored, such a folder would be refused at every exchange: it is refused where it is chosen, and the
// setting stays as it was. A folder that makes 217 characters is taken.
TEST_F(ExchangePanel, AFolderTooLongForTheLaunchParameterIsRefusedWhereItIsChosenAndNothingIsStored) {
    const std::string tooLong = PathOfLength(folder, 218);
    const std::string fits = PathOfLength(folder, 217);
    for (const std::string& path : {tooLong, fits})
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The folder that, with "\qmexchange.bin", gives the 218-character path.
    const std::string tooLongFolder = std::filesystem::path(tooLong).parent_path().string();
    host.AddBox("Box01");

    // An exchange without a stored folder asks for one first, and ends at the refusal.
    SetSetting("QuillmerePath", painterPath);
    // The painter is prepared so that its missing log proves no launch happened.
    PainterScript painter(folder, "paint");
    Outcome exchange = Press("Export Scene", {ChooseFolder(folderBrowser, tooLongFolder),
                                              PressButton(exchangeCaption, IDOK, "too long")});
    EXPECT_EQ(exchange.failures, "");
    ASSERT_EQ(exchange.seen.size(), 2u);
    EXPECT_EQ(exchange.seen[1].text, TooLong(tooLong));
    // The exchange stored nothing, so the setting stays absent.
    EXPECT_EQ(ReadSettingValue("DefaultTexturePath"), std::nullopt);
    EXPECT_FALSE(PathExists(tooLong));
    EXPECT_FALSE(PathExists(painter.logPath)) << "nothing was launched";

    // A valid path is stored first, so the refusal can be seen to leave it unchanged.
    SetSetting("DefaultTexturePath", exchangePath);
    Outcome chosen = Press("Set Default Texture Path...", {ChooseFolder(folderBrowser, tooLongFolder),
                                                           PressButton(exchangeCaption, IDOK, "too long")});
    EXPECT_EQ(chosen.failures, "");
    ASSERT_EQ(chosen.seen.size(), 2u);
    EXPECT_EQ(chosen.seen[1].text, TooLong(tooLong));
    EXPECT_EQ(ReadSettingValue("DefaultTexturePath"), exchangePath);

    Outcome taken = Press("Set Default Texture Path...",
                          {ChooseFolder(folderBrowser, std::filesystem::path(fits).parent_path().string())});
    EXPECT_EQ(taken.failures, "");
    // The folder that makes 217 characters is accepted and stored with the file name.
    EXPECT_EQ(ReadSettingValue("DefaultTexturePath"), fits);
}

TEST_F(ExchangePanel, AnOverlongOrUnterminatedStoredExchangePathCountsAsMissing) {
    // With 300 'x's alone the value is longer than the 255 characters a setting read takes.
    const std::string overlong = folder + "\\" + std::string(300, 'x') + "\\qmexchange.bin";
    const std::string unterminated = exchangePath; // stored without its terminating zero
    host.AddBox("Box01");
    // One pass stores the overlong text, the other the exchange path as binary bytes without a
    // terminating zero.
    for (bool terminated : {true, false}) {
        if (terminated)
            SetSetting("DefaultTexturePath", overlong);
        else
            SetSettingBytes("DefaultTexturePath", unterminated, REG_BINARY);
        // Nothing usable is stored, so the exchange asks for a folder first; cancelling ends it.
        Outcome outcome = Press("Export Scene", {PressButton(folderBrowser, IDCANCEL)});
        EXPECT_EQ(outcome.failures, "") << (terminated ? "overlong" : "unterminated");
        // Cancelling the folder browser ends the exchange before anything is exported.
        EXPECT_FALSE(PathExists(exchangePath));
    }
}

TEST_F(ExchangePanel, AnUnterminatedStoredExecutableCountsAsMissing) {
    SetSetting("DefaultTexturePath", exchangePath);
    // Stored as REG_BINARY, the executable's path has no terminating zero.
    SetSettingBytes("QuillmerePath", painterPath, REG_BINARY);
    host.AddBox("Box01");
    PainterScript painter(folder, "paint");

    // Read as missing, the default "ORVELIN XL.exe" is tried, which is nowhere: the user is asked.
    Outcome outcome = Press("Export Scene", {PressButton(executableDialog, IDCANCEL)});
    EXPECT_EQ(outcome.failures, "");
    ASSERT_EQ(outcome.seen.size(), 1u);
    // The default name is proposed, so the unterminated value was read as missing rather than
    // launched.
    EXPECT_EQ(outcome.seen[0].fileName, "Quillmere_3D.exe");
    EXPECT_FALSE(PathExists(painter.logPath)) << "the unterminated value was not launched";
}

} // namespace
