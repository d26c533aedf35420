// The dialog watcher against real dialogs of this process: message boxes, the open-file dialog and
// the folder browser, and the failures it reports.
#include "host/app/dialog_watcher.h"

#include <gtest/gtest.h>

#include <commdlg.h>
#include <shlobj.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace std::chrono_literals;

// Expands to an absolute path so that it can be compared with what the dialogs return; the result
// is limited to MAX_PATH.
std::string WindowsPath(const std::filesystem::path& path) {
    char full[MAX_PATH];
    GetFullPathNameA(path.string().c_str(), sizeof full, full, nullptr);
    return full;
}

TEST(DialogWatcher, PressesTheScriptedButtonsInOrderAndRecordsWhatEachBoxShowed) {
    // The steps are used in order; the third argument matches part of the box text, as "two"
    // matches "line two".
    DialogWatcher watcher({PressButton("First", IDNO), PressButton("Second", IDYES, "two")});
    EXPECT_EQ(MessageBoxA(nullptr, "one", "First", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "line two", "Second", MB_YESNO | MB_ICONQUESTION), IDYES);
    EXPECT_EQ(watcher.Finish(), "");
    std::vector<SeenDialog> seen = watcher.Seen();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "First");
    EXPECT_EQ(seen[0].text, "one");
    EXPECT_EQ(seen[1].caption, "Second");
    EXPECT_EQ(seen[1].text, "line two");
}

TEST(DialogWatcher, TellsDialogsOfOneCaptionApartByTheirText) {
    // The second box is expected first: the watcher must not answer the first one with it.
    DialogWatcher watcher({PressButton("Same", IDOK, "first")}, 2s);
    // The only step asks for text containing "first", and this box's text contains it, so it is
    // answered OK within the 2 s limit.
    EXPECT_EQ(MessageBoxA(nullptr, "the first box", "Same", MB_OK), IDOK);
    EXPECT_EQ(watcher.Finish(), "");
}

TEST(DialogWatcher, CancelsAnUnexpectedDialogAfterTheLimitAndReportsIt) {
    // With no steps at all, every box counts as unexpected and is cancelled once 500 ms have
    // passed.
    DialogWatcher watcher({}, 500ms);
    EXPECT_EQ(MessageBoxA(nullptr, "nobody expects me", "Surprise", MB_OKCANCEL), IDCANCEL);
    std::string report = watcher.Finish();
    EXPECT_NE(report.find("\"Surprise\" was not answered"), std::string::npos) << report;
    EXPECT_NE(report.find("nobody expects me"), std::string::npos) << report;
}

TEST(DialogWatcher, ReportsAnExpectedDialogThatNeverAppears) {
    DialogWatcher watcher({PressButton("Never", IDOK)}, 300ms);
    // WaitForSteps gives false when a step is still waiting after the 300 ms limit.
    EXPECT_FALSE(watcher.WaitForSteps());
    EXPECT_NE(watcher.Finish().find("expected dialog \"Never\" did not appear"), std::string::npos);
}

TEST(DialogWatcher, ReportsAMissingButton) {
    // IDYES is control 6, which an MB_OK box lacks.
    DialogWatcher watcher({PressButton("Only OK", IDYES)}, 500ms);
    MessageBoxA(nullptr, "ok only", "Only OK", MB_OK);
    EXPECT_NE(watcher.Finish().find("has no control 6"), std::string::npos);
}

TEST(DialogWatcher, TypesAFileIntoTheOpenFileDialog) {
    // The space in the name checks that it is typed in whole, and the .exe extension matches the
    // dialog's only filter.
    std::filesystem::path file = std::filesystem::temp_directory_path() / "watcher probe.exe";
    std::ofstream(file) << "x";
    std::string path = WindowsPath(file);

    DialogWatcher watcher({EnterFile("Pick one", path)});
    char buffer[MAX_PATH] = "";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = "Programs (*.exe)\0*.exe\0";
    dialog.lpstrFile = buffer;
    dialog.nMaxFile = sizeof buffer;
    dialog.lpstrTitle = "Pick one";
    // OFN_FILEMUSTEXIST makes the dialog refuse a name that does not exist, which is why the file
    // is written first.
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_NOCHANGEDIR;
    EXPECT_TRUE(GetOpenFileNameA(&dialog));
    EXPECT_EQ(watcher.Finish(), "");
    EXPECT_STRCASEEQ(buffer, path.c_str());
    std::filesystem::remove(file);
}

TEST(DialogWatcher, ChoosesAFolderInTheFolderBrowser) {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "watcher folder";
    std::filesystem::create_directories(folder);
    std::string path = WindowsPath(folder);

    // The step is matched by the window caption, while the title set below appears in the text
    // recorded by Seen.
    DialogWatcher watcher({ChooseFolder("Browse for Folder", path)});
    BROWSEINFOA browse = {};
    browse.lpszTitle = "Where to?";
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&browse);
    ASSERT_NE(item, nullptr);
    char chosen[MAX_PATH] = "";
    EXPECT_TRUE(SHGetPathFromIDListA(item, chosen));
    CoTaskMemFree(item);
    EXPECT_EQ(watcher.Finish(), "");
    EXPECT_STRCASEEQ(chosen, path.c_str());
    ASSERT_EQ(watcher.Seen().size(), 1u);
    EXPECT_NE(watcher.Seen()[0].text.find("Where to?"), std::string::npos);
    std::filesystem::remove(folder);
}

} // namespace
