// qmpaint.exe, the reference painting application: started by the plug-in with one parameter,
//   "<LAUNCH_TOKEN>XXXXXXXXPATH"
// it reads the exchange file at PATH, replaces it with a return file and posts EXCHANGE_DONE_MESSAGE to
// the window XXXXXXXX (exchange_contract.h). What it does instead for tests is chosen by environment
// variables (README.md).

#include "painter/core/launch_parameter.h"
#include "painter/core/paint_job.h"
#include "painter/core/painter_options.h"
#include "quillex/exchange/exchange_contract.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Exit codes.
const int exitDone = 0;
const int exitWorkFailed = 1;
const int exitRefused = 2;

std::string logPath;

// One line to the file QMPAINT_LOG names, when it names one.
void Log(const std::string& line) {
    if (logPath.empty())
        return;
    if (FILE* file = fopen(logPath.c_str(), "ab")) {
        fprintf(file, "%s\r\n", line.c_str());
        fclose(file);
    }
}

// A failure the user must see: on stderr and in the log.
void Report(const std::string& message) {
    fprintf(stderr, "qmpaint: %s\n", message.c_str());
    Log("error: " + message);
}

std::string Hex8(uint32_t value) {
    char text[9];
    snprintf(text, sizeof text, "%08x", value);
    return text;
}

// How the log and the errors name the answer: the message number in hexadecimal.
std::string AnswerName() {
    char text[32];
    snprintf(text, sizeof text, "message %#x", EXCHANGE_DONE_MESSAGE);
    return text;
}

std::string FullPath(const std::string& path) {
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

// Puts the finished file in place of the exchange file in one step, so that no reader sees half a file.
int ReplaceExchangeFile(const std::string& finished, const std::string& exchangePath) {
    if (MoveFileExA(finished.c_str(), exchangePath.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 1;
    Report("cannot replace " + exchangePath + " (error " + std::to_string(GetLastError()) + ")");
    DeleteFileA(finished.c_str());
    return 0;
}

int CopyChunks(const PainterOptions& options, const std::string& exchangePath, const std::string& temporary) {
    if (!CopyFileA(options.chunksPath.c_str(), temporary.c_str(), FALSE)) {
        Report("cannot copy " + options.chunksPath + " (error " + std::to_string(GetLastError()) + ")");
        return 0;
    }
    if (!ReplaceExchangeFile(temporary, exchangePath))
        return 0;
    Log("replaced the exchange file with a copy of " + options.chunksPath);
    return 1;
}

int Paint(const std::string& exchangePath, const std::string& temporary) {
    PaintResult result;
    std::string error;
    if (!PaintExchange(exchangePath, temporary, result, error)) {
        DeleteFileA(temporary.c_str());
        Report(error + "; the exchange file is left as it is");
        return 0;
    }
    if (!ReplaceExchangeFile(temporary, exchangePath))
        return 0;
    Log("returned coordinates for " + std::to_string(result.meshes) + " meshes (" +
        std::to_string(result.faces) + " faces) and the texture for " + std::to_string(result.materials) +
        " materials");
    if (!result.texturePath.empty())
        Log("texture: " + result.texturePath + " (" + std::to_string(result.textureSize) + " x " +
            std::to_string(result.textureSize) + ")");
    return 1;
}

// The window handle's upper half is not in the parameter; Windows handles are 32-bit values
// sign-extended to 64 bits.
int Answer(uint32_t window) {
    const HWND handle = reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)));
    if (!PostMessageA(handle, EXCHANGE_DONE_MESSAGE, 0, 0)) {
        Report("cannot post " + AnswerName() + " to window " + Hex8(window) + " (error " +
               std::to_string(GetLastError()) + ")");
        return 0;
    }
    Log("answered: " + AnswerName() + " posted to window " + Hex8(window));
    return 1;
}

} // namespace

int main() {
    if (const char* path = getenv("QMPAINT_LOG"))
        logPath = path;
    const std::string text = ParameterText(GetCommandLineA());
    Log("parameter: " + text);

    PainterOptions options;
    LaunchParameter parameter;
    std::string error;
    if (!ReadPainterOptions(getenv("QMPAINT_MODE"), getenv("QMPAINT_DELAY_MS"), getenv("QMPAINT_CHUNKS"),
                            getenv("QMPAINT_LOG"), options, error)) {
        Report(error);
        return exitRefused;
    }
    if (!ParseLaunchParameter(text, parameter, error)) {
        Report(error + "; expected one parameter \"" + LAUNCH_TOKEN + "XXXXXXXXPATH\"");
        return exitRefused;
    }
    const std::string exchangePath = FullPath(parameter.exchangePath);
    Log("window: " + Hex8(parameter.window));
    Log("exchange file: " + exchangePath);
    Log(std::string("mode: ") + PainterModeName(options.mode));

    if (options.mode == PainterMode::Fail) {
        Log("failed at once, as asked; no answer");
        return exitWorkFailed;
    }
    if (options.delayMs > 0) {
        Sleep(static_cast<DWORD>(options.delayMs));
        Log("waited " + std::to_string(options.delayMs) + " ms");
    }
    if (options.mode == PainterMode::Never) {
        Log("no answer, as asked");
        return exitDone;
    }

    // The return file is written next to the exchange file and moved over it when complete.
    const std::string temporary = exchangePath + ".qmpaint-tmp";
    int worked = 1;
    if (options.mode == PainterMode::Chunks)
        worked = CopyChunks(options, exchangePath, temporary);
    else if (options.mode == PainterMode::Paint)
        worked = Paint(exchangePath, temporary);
    else
        Log("left the exchange file as it is");
    // The host waits for the message in every case; a failed work leaves the exchange file, which the
    // host then reads as a return file that changes nothing.
    const int answered = Answer(parameter.window);
    return worked && answered ? exitDone : exitWorkFailed;
}
