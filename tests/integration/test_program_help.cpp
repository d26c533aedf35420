// Every command-line program of the build explains itself with --help: on stdout, with exit status 0
// and nothing on stderr, in a text that names its usage and each of its options. --help wins over the
// rest of the command line, which then does nothing.
#include "windows/exchange_host.h"
#include "windows/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct HelpCase {
    const char* program;
    std::vector<std::string> arguments; // --help among them
    std::vector<std::string> mentions;  // what the text must hold
    std::string untouched;              // a file that the other arguments would have written
};

// Windows programs may end their lines with CR LF; the words are what counts here.
std::string WithoutCarriageReturns(std::string text) {
    // std::erase on a string (C++20) drops every CR, so "\r\n" line ends become "\n" and the
    // find() calls below match the same text whichever line ends a program writes.
    std::erase(text, '\r');
    return text;
}

TEST(ProgramHelp, EveryProgramAnswersHelpOnStdoutAndDoesNothingElse) {
    // One folder serves every case: it is the second argument of each RunProgram call and the
    // place where the untouched files would appear.
    const std::string folder = FreshFolder("program-help");
    const std::string scene = std::string(QX_SOURCE_DIR) + "/scenes/cube.json";
    // Shared by all three qhost cases, so plain --help, -h and a full command line ending in
    // --help must each give a text holding the usage line, every option with its argument
    // placeholder and the exit-status notes.
    const std::vector<std::string> qhostOptions = {"usage: qhost.exe",
                                                   "--plugins DIR",
                                                   "--list-classes [DIR]",
                                                   "--scene FILE",
                                                   "--load FILE",
                                                   "--save FILE",
                                                   "--report [FILE]",
                                                   "--mark",
                                                   "--changes [FILE]",
                                                   "--show-window",
                                                   "--open-utility NAME",
                                                   "--close-utility",
                                                   "--press LABEL|ID",
                                                   "--pick NODE",
                                                   "--right-click",
                                                   "--select NODE",
                                                   "--select-mode",
                                                   "--answer CAPTION",
                                                   "--answer-file",
                                                   "--answer-folder",
                                                   "--dialog-timeout SECONDS",
                                                   "--program-timeout SECONDS",
                                                   "--dialog-log FILE",
                                                   "Exit status",
                                                   "3 when a dialog"};
    const std::vector<std::string> qxexportOptions = {
        "usage: qxexport SCENE OUT.bin", "--scene", "--selected", "--object NODE", "--help", "Exit status"};
    const std::vector<std::string> qmpaintOptions = {
        "usage: qmpaint.exe \"PLUGIN_MESSAGE_1001377:hWnd:XXXXXXXXPATH\"",
        "QMPAINT_MODE",
        "QMPAINT_DELAY_MS",
        "QMPAINT_HOLD_EVENT",
        "QMPAINT_ERROR_MS",
        "QMPAINT_CHUNKS",
        "QMPAINT_LOG",
        "QMPAINT_TEXTURE_SIZE",
        "QMPAINT_MAPS",
        "QMPAINT_VALUES",
        "QMPAINT_KEEP_RETURN",
        "QMPAINT_KEEP_OPEN",
        "Exit status"};
    const std::vector<std::string> qxrenderOptions = {"usage: qxrender SCENE OUT.png", "--size WxH", "--help",
                                                      "Exit status"};
    const std::vector<std::string> qxdumpOptions = {"usage: qxdump FILE", "--full", "--json",
                                                    "--uv KEY|NAME",      "--help", "Exit status"};
    const std::vector<std::string> compareOptions = {"usage: exchangecompare A.bin B.bin", "--help",
                                                     "Exit status"};
    // Each program is run with --help and with -h; three cases put real work before the flag
    // (qhost loading and saving a scene, qxrender and qxexport with a scene and an output file)
    // and name the file that this work would write, which must then not exist.
    const HelpCase cases[] = {
        {"qhost.exe", {"--help"}, qhostOptions, ""},
        {"qhost.exe", {"-h"}, qhostOptions, ""},
        {"qxexport.exe", {"-h"}, qxexportOptions, ""},
        {"qmpaint.exe", {"-h"}, qmpaintOptions, ""},
        {"qxrender.exe", {"--help"}, qxrenderOptions, ""},
        {"qxrender.exe", {scene, folder + "\\cube.png", "-h"}, qxrenderOptions, folder + "\\cube.png"},
        {"qxdump.exe", {"--help"}, qxdumpOptions, ""},
        {"qxdump.exe", {"-h"}, qxdumpOptions, ""},
        {"exchangecompare.exe", {"--help"}, compareOptions, ""},
        {"exchangecompare.exe", {"-h"}, compareOptions, ""},
        {"qhost.exe",
         {"--scene", scene, "--save", folder + "\\saved.qsc", "--help"},
         qhostOptions,
         folder + "\\saved.qsc"},
        {"qxexport.exe", {"--help"}, qxexportOptions, ""},
        {"qxexport.exe", {scene, folder + "\\cube.bin", "--help"}, qxexportOptions, folder + "\\cube.bin"},
        {"qmpaint.exe", {"--help"}, qmpaintOptions, ""},
    };
    for (const HelpCase& c : cases) {
        // The program path and each argument are quoted and joined by single spaces, e.g.
        // "<ProgramFolder>\qxrender.exe" "<scene>" "<folder>\cube.png" "-h".
        std::string commandLine = Quoted(ProgramFolder() + "\\" + c.program);
        for (const std::string& argument : c.arguments)
            commandLine += " " + Quoted(argument);
        ProgramRun run = RunProgram(commandLine, folder);
        const std::string out = WithoutCarriageReturns(run.out);
        // exitCode is unsigned, hence 0u; streaming the command line names the failing case in the
        // message.
        EXPECT_EQ(run.exitCode, 0u) << commandLine;
        EXPECT_EQ(run.err, "") << commandLine;
        // Each mention only has to appear somewhere in stdout, in any order; a miss prints the
        // missing text and the whole output.
        for (const std::string& mention : c.mentions)
            EXPECT_NE(out.find(mention), std::string::npos) << commandLine << " lacks " << mention << ":\n"
                                                            << out;
        // An empty untouched string means the case has no file to check.
        if (!c.untouched.empty()) {
            EXPECT_FALSE(PathExists(c.untouched)) << commandLine;
        }
    }
}

} // namespace
