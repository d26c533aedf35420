// qhost.exe as a user runs it: listing the classes of plug-in folders (the real quillex.dlu, modules
// that cannot be loaded or answer badly), refusals of scene descriptions with their exit status, and
// a scene saved by one process and loaded by a fresh one.
#include <windows.h>

#include <gtest/gtest.h>

#include "windows/run_program.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Gives the folder of the running test executable with its trailing separator, so binDir +
// "qhost.exe" is a full path; with a null module handle GetModuleFileNameA reports the current
// process, and n is the number of characters it copied.
std::string FolderOfThisProgram() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, n);
    // If no separator were found, find_last_of gives npos, npos + 1 wraps to 0 and the result is
    // empty.
    return exe.substr(0, exe.find_last_of("\\/") + 1);
}

// Set during static initialization; every test looks for qhost.exe, hostcore.dll, quillex.dlu and
// test-modules next to the test executable.
const std::string binDir = FolderOfThisProgram();
const std::string scenesDir = std::string(QX_SOURCE_DIR) + "/scenes/";

// True for folders as well as files.
bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A fresh, empty folder of the temporary folder.
std::string TempFolder(const std::string& name) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string base = std::string(temp) + "qhost-tests\\";
    // CreateDirectoryA fails when the folder already exists; that result is ignored, so reused
    // names keep working.
    CreateDirectoryA(base.c_str(), nullptr);
    std::string folder = base + name + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    // Deletes each plain file directly inside the folder; DeleteFileA fails on the "." and ".."
    // entries and on subfolders, and those failures are ignored.
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do
            DeleteFileA((folder + found.cFileName).c_str());
        while (FindNextFileA(search, &found));
        FindClose(search);
    }
    return folder;
}

// Runs qhost.exe with the arguments and collects its exit status and output.
ProgramRun RunQhost(const std::vector<std::string>& args) {
    std::string commandLine = Quoted(binDir + "qhost.exe");
    for (const std::string& arg : args)
        commandLine += " " + Quoted(arg);
    // The working folder is TempFolder("run"), emptied of its files before every run.
    return RunProgram(commandLine, TempFolder("run"));
}

// The exact stdout for a folder holding only quillex.dlu: a module line with its description and
// class count, then one line per class with super class, id pair, visibility, descriptor name
// (null for the first class, quoted for the others) and category.
const char* const quillexClasses =
    "module \"quillex.dlu\" description \"Quillmere Utility (Tarvell)\" classes 3\n"
    "class \"Quillmere 3D Exchange\" super 0x1020 id (0x13537F76, 0x5DAA6027) public internal null category "
    "\"\"\n"
    "class \"Quillmere\" super 0x200 id (0x6AF62CEC, 0x741D4C7F) private internal \"QuillmerePS\" category "
    "\"\"\n"
    "class \"QuillmereUVWImport\" super 0x810 id (0x39A65B50, 0x52304CA9) private internal "
    "\"QuillmereUVWImportMod\" category \"\"\n";

TEST(Qhost, ListsTheClassesOfTheRealPlugin) {
    if (!Exists(binDir + "quillex.dlu"))
        GTEST_SKIP() << "quillex.dlu is not built yet";
    std::string folder = TempFolder("real");
    // Copied into a folder of its own so that only this module is listed; FALSE lets an earlier
    // copy be overwritten.
    ASSERT_TRUE(CopyFileA((binDir + "quillex.dlu").c_str(), (folder + "quillex.dlu").c_str(), FALSE));
    ProgramRun run = RunQhost({"--list-classes", folder});
    EXPECT_EQ(run.exitCode, 0u) << run.err;
    // Exact equality fixes the order of the classes and every character of the format.
    EXPECT_EQ(run.out, quillexClasses);
    EXPECT_EQ(run.err, "");
}

TEST(Qhost, ModulesThatCannotBeLoadedOrLackTheExportsAreReportedAndSkipped) {
    std::string folder = TempFolder("broken");
    // A text file with the .dlu extension, which cannot be loaded as a module.
    std::ofstream(folder + "bad.dlu") << "not a module\n";
    // A real DLL, but no plug-in module: none of the four exports.
    ASSERT_TRUE(CopyFileA((binDir + "hostcore.dll").c_str(), (folder + "nolib.dlu").c_str(), FALSE));
    // Not a .dlu file: stderr must not mention it at all.
    std::ofstream(folder + "readme.txt") << "not looked at\n";
    // The real plug-in is optional here; when it is present, the broken modules must not keep it
    // from being listed.
    bool real = Exists(binDir + "quillex.dlu");
    if (real) {
        ASSERT_TRUE(CopyFileA((binDir + "quillex.dlu").c_str(), (folder + "quillex.dlu").c_str(), FALSE));
    }

    ProgramRun run = RunQhost({"--list-classes", folder});
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.out, real ? quillexClasses : "");
    // bad.dlu's message must be the first text on stderr; only its prefix is checked because the
    // error number that follows can vary.
    EXPECT_EQ(run.err.find("qhost: bad.dlu: cannot be loaded (error "), 0u) << run.err;
    EXPECT_NE(
        run.err.find("qhost: nolib.dlu: it does not export LibVersion, LibDescription, LibNumberClasses, "
                     "LibClassDesc; the module is skipped\n"),
        std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("readme"), std::string::npos);
}

TEST(Qhost, ModulesThatAnswerBadlyAreReportedAndSkipped) {
    // One test module is copied under five names; the expected output shows that it answers
    // according to the name it is loaded under.
    std::string testModule = binDir + "test-modules\\test_module.dlu";
    if (!Exists(testModule))
        GTEST_SKIP() << testModule << " is not built";
    std::string folder = TempFolder("answers");
    for (const char* name :
         {"good.dlu", "good2.dlu", "wrongversion.dlu", "nodescription.dlu", "nulldescriptor.dlu"})
        ASSERT_TRUE(CopyFileA(testModule.c_str(), (folder + name).c_str(), FALSE));

    ProgramRun run = RunQhost({"--list-classes", folder});
    EXPECT_EQ(run.exitCode, 0u);
    const std::string good =
        " description \"Test Module\" classes 1\n"
        "class \"Test Object\" super 0x50 id (0x7E57AAAA, 0x1) public internal \"TestObject\" "
        "category \"Tests\"\n";
    // good2.dlu is still listed in full on stdout even though its class is reported as registered
    // already.
    EXPECT_EQ(run.out, "module \"good.dlu\"" + good + "module \"good2.dlu\"" + good);
    // The whole of stderr is compared, so these four messages must come in exactly this order and
    // no others may appear.
    EXPECT_EQ(
        run.err,
        "qhost: good2.dlu: class \"Test Object\" (0x7E57AAAA, 0x1) is registered already; this module's one "
        "is not used\n"
        "qhost: nodescription.dlu: LibDescription gives no text; the module is skipped\n"
        "qhost: nulldescriptor.dlu: LibClassDesc(1) gives no class descriptor; the module is skipped\n"
        "qhost: wrongversion.dlu: LibVersion is 0x36B02500, built for API number 37; this host has API "
        "number 38; the module is skipped\n");
}

TEST(Qhost, CommandLineAndSceneRefusalsSayWhatFailedAndExitNonZero) {
    std::string folder = TempFolder("refusals");
    std::string bad = folder + "bad.json";
    std::ofstream(bad) << R"({"nodes": [{"name": "A", "object": {"kind": "cube"}}]})";
    struct Case {
        std::vector<std::string> args;
        DWORD exitCode;
        std::string err;
    };
    // Failures while reading a scene, a saved file or a plug-in folder exit with 1; malformed
    // command lines (an option without its argument, an unknown option, no arguments at all) exit
    // with 2.
    const Case cases[] = {
        {{"--scene", bad, "--report"},
         1,
         "qhost: " + bad + ": /nodes/0/object/kind: unknown object kind \"cube\" (known kinds: "},
        {{"--scene", folder + "missing.json"}, 1, "qhost: " + folder + "missing.json: cannot be read\n"},
        {{"--load", folder + "missing.qsc"}, 1, "qhost: "},
        {{"--list-classes", folder + "no-such-folder"},
         1,
         "qhost: " + folder + "no-such-folder: the plug-in folder "},
        {{"--scene"}, 2, "qhost: --scene needs FILE\n"},
        {{"--report", "--frobnicate"}, 2, "qhost: unknown option \"--frobnicate\""},
        {{}, 2, "usage: qhost.exe"},
    };
    for (const Case& c : cases) {
        ProgramRun run = RunQhost(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.err;
        // rfind(prefix, 0) == 0 means stderr starts with the expected text; only prefixes are
        // given because tails such as the list of known kinds or the load error can vary.
        EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
        EXPECT_EQ(run.out, ""); // nothing runs after a failure, nothing at all on a malformed line
    }
}

std::string Contents(const std::string& path) {
    // Binary mode keeps the bytes exactly as written, so the text can be compared with expected
    // strings and parsed as JSON unchanged.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// --report FILE and --changes FILE write their files and nothing to stdout; --changes without a file
// writes to stderr, so that a report on stdout stays one JSON document.
TEST(Qhost, ReportAndChangesKeepToTheirOwnOutputs) {
    std::string folder = TempFolder("outputs");
    std::string scene = scenesDir + "cube.json";
    const std::string noChange = "0 node(s) with new coordinates, 0 material(s) changed, 0 of them new\n";

    ProgramRun toFiles = RunQhost({"--scene", scene, "--mark", "--report", folder + "report.json",
                                   "--changes", folder + "changes.txt"});
    // The run exits with 1 when nothing changed since --mark, yet both the changes file and the
    // report file are still written.
    EXPECT_EQ(toFiles.exitCode, 1u) << "nothing changed since --mark";
    EXPECT_EQ(toFiles.out, "");
    EXPECT_EQ(toFiles.err, "qhost: nothing changed in the scene since --mark\n");
    EXPECT_EQ(Contents(folder + "changes.txt"), noChange);
    nlohmann::json report = nlohmann::json::parse(Contents(folder + "report.json"));
    // cube.json gives four nodes in the report.
    EXPECT_EQ(report.at("nodes").size(), 4u) << report.dump();

    // Without file names, --report goes to stdout and --changes to stderr, where the change count
    // comes before the failure message.
    ProgramRun both = RunQhost({"--scene", scene, "--mark", "--report", "--changes"});
    EXPECT_EQ(both.exitCode, 1u);
    EXPECT_EQ(both.err, noChange + "qhost: nothing changed in the scene since --mark\n");
    // Parsing all of stdout as one document and matching the file's report shows nothing else was
    // printed there.
    EXPECT_EQ(nlohmann::json::parse(both.out), report) << "one report on stdout, nothing else";

    // The parent folder does not exist, so the report cannot be written.
    ProgramRun unwritable = RunQhost({"--scene", scene, "--report", folder + "no-such-folder\\report.json"});
    EXPECT_EQ(unwritable.exitCode, 1u);
    EXPECT_EQ(unwritable.err, "qhost: --report: cannot write " + folder + "no-such-folder\\report.json\n");
    EXPECT_EQ(unwritable.out, "");
}

// The report without its "viewport" section: the host's scene file keeps no viewport.
std::string WithoutViewport(std::string report) {
    // Finds "viewport" at two-space indent, a top-level member of the pretty-printed report, then
    // the first "\n  },\n" after it; erasing up to end + 6 also removes those six characters, so
    // the next member follows straight on; if either search fails the report comes back unchanged.
    size_t start = report.find("  \"viewport\": {");
    size_t end = report.find("\n  },\n", start);
    return start == std::string::npos || end == std::string::npos ? report
                                                                  : report.erase(start, end + 6 - start);
}

TEST(Qhost, SceneSavedByOneProcessLoadsTheSameInAFreshOne) {
    std::string file = TempFolder("saved") + "all-kinds.qsc";
    ProgramRun saved = RunQhost({"--scene", scenesDir + "all-kinds.json", "--save", file, "--report"});
    ASSERT_EQ(saved.exitCode, 0u) << saved.err;
    EXPECT_NE(saved.out.find("\"name\": \"Camera02\""), std::string::npos);
    ProgramRun loaded = RunQhost({"--load", file, "--report"});
    ASSERT_EQ(loaded.exitCode, 0u) << loaded.err;
    // The saved report must have had a viewport section, or the comparison below would prove
    // nothing about removing it.
    EXPECT_NE(WithoutViewport(saved.out), saved.out);
    // Apart from the viewport, the report of the fresh process loading the file must match the one
    // taken before saving.
    EXPECT_EQ(WithoutViewport(loaded.out), WithoutViewport(saved.out));
}

TEST(Qhost, GltfSceneImportsAndReports) {
    ProgramRun run = RunQhost({"--scene", scenesDir + "meshes/quads.gltf", "--report"});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    EXPECT_NE(run.out.find("\"name\": \"Split Camera\""), std::string::npos);
    // The texture is reported by its full path under scenesDir, with the space in its file name
    // kept.
    EXPECT_NE(run.out.find("\"file\": \"" + scenesDir + "meshes/checker board.png\""), std::string::npos);
}

} // namespace
