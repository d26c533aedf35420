// qxexport.exe tells on stderr what a user of the plug-in would have been told when the export is
// refused, as the native build does. The texts are taken at the MessageBoxA call, so that a run without
// a display (where no box can be made) prints them too; that case is not reached from here, as Wine
// gives the child the test's display whatever its environment says.
#include "windows/exchange_host.h"
#include "windows/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

TEST(ExportProgram, ARefusedExportPrintsTheMessageTheUserWouldHaveSeen) {
    const std::string folder = FreshFolder("export-program");
    const std::string scene = folder + "\\empty.json";
    std::ofstream(scene) << "{\"nodes\": []}\n";
    const std::string out = folder + "\\empty.bin";

    ProgramRun run = RunProgram(
        Quoted(ProgramFolder() + "\\qxexport.exe") + " " + Quoted(scene) + " " + Quoted(out), folder);
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_NE(run.err.find("No Appropriate Object Found"), std::string::npos) << run.err;
    EXPECT_FALSE(PathExists(out));
}

} // namespace
