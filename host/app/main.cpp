// qhost.exe, the stand-in host application: loads plug-in modules, reads, saves and reports scenes,
// as the command line asks (command_line.h).
#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>

#include "automation.h"
#include "command_line.h"

namespace {

std::string ExeFolder() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string exe(path, n < MAX_PATH ? n : 0);
    size_t cut = exe.find_last_of("/\\");
    return cut == std::string::npos ? std::string(".") : exe.substr(0, cut);
}

} // namespace

int main(int argc, char** argv) {
    // Reports, lists and messages are the same bytes on every system: no CR before LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    Interface host; // the interface that GetCOREInterface gives plug-ins
    HostSession session(&host, ExeFolder());
    std::vector<CommandOption> options = HostOptions();
    std::vector<CommandOption> automation = AutomationOptions();
    options.insert(options.end(), automation.begin(), automation.end());
    std::vector<CommandOption> changes = ChangeOptions();
    options.insert(options.end(), changes.begin(), changes.end());
    std::vector<CommandOption> renders = RenderOptions();
    options.insert(options.end(), renders.begin(), renders.end());
    std::vector<CommandOption> undo = UndoOptions();
    options.insert(options.end(), undo.begin(), undo.end());
    return FinishAutomation(session, RunCommandLine(session, options, argc, argv));
}
