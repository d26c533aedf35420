#include "windows/run_program.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Shared for writing and deleting too: a process that inherited the file of an earlier run (Wine's console
// host for the program, which can outlive it for a moment) must not keep the next run from creating it.
HANDLE InheritableFile(const std::string& path) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot create " + path);
    return file;
}

std::string Contents(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

} // namespace

ProgramRun RunProgram(const std::string& commandLine, const std::string& folder) {
    // Output files of their own for every run: a background process of Wine that inherited an earlier
    // run's files can keep them open after that program ended, and creating them again then fails.
    static unsigned runs = 0;
    const std::string run = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++runs);
    const std::string outPath = folder + "\\stdout-" + run + ".txt",
                      errPath = folder + "\\stderr-" + run + ".txt";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = InheritableFile(outPath);
    startup.hStdError = InheritableFile(errPath);
    PROCESS_INFORMATION process = {};
    std::string line = commandLine;
    BOOL started =
        CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    CloseHandle(startup.hStdOutput);
    CloseHandle(startup.hStdError);
    if (!started)
        throw std::runtime_error("cannot start " + commandLine);
    DWORD waited = WaitForSingleObject(process.hProcess, 10 * 60 * 1000);
    ProgramRun result;
    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    if (waited != WAIT_OBJECT_0)
        throw std::runtime_error("did not end: " + commandLine);
    result.out = Contents(outPath);
    result.err = Contents(errPath);
    DeleteFileA(outPath.c_str());
    DeleteFileA(errPath.c_str());
    return result;
}

std::string Quoted(const std::string& text) {
    return text.find_first_of(" \t") == std::string::npos ? text : "\"" + text + "\"";
}
