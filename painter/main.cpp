// qmpaint.exe, the reference painting application: started by the plug-in with one parameter,
//   "<LAUNCH_TOKEN>XXXXXXXXPATH"
// it reads the exchange file at PATH, replaces it with a return file and posts EXCHANGE_DONE_MESSAGE to
// the window XXXXXXXX (exchange_contract.h). A small window shows the exchange file, the progress and the
// textures as they are painted; the work runs on a thread of its own so the window stays responsive. What it
// does instead for tests is chosen by environment variables (README.md).

#include "painter/core/launch_parameter.h"
#include "painter/core/paint_job.h"
#include "painter/core/painter_options.h"
#include "painter/painter_window.h"
#include "quillex/exchange/exchange_contract.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Exit codes.
const int exitDone = 0;
const int exitWorkFailed = 1;
const int exitRefused = 2;
const DWORD holdLimitMs = 120000;

const char* const usage =
    "usage: qmpaint.exe \"PLUGIN_MESSAGE_1001377:hWnd:XXXXXXXXPATH\"\n"
    "The reference painting application of the Quillmere 3D exchange. The plug-in starts it with one\n"
    "parameter: the window that waits for message 0x8000 (8 hexadecimal digits) and the exchange file.\n"
    "It lays out texture charts, paints one texture per material, replaces the exchange file with the\n"
    "return file and posts the message.\n"
    "Exit status: 0 done, 1 the work failed (the host is still answered), 2 a parameter or option it\n"
    "does not take.\n";

std::string logPath;
PainterWindow* window = nullptr;

// One line to the file QMPAINT_LOG names, when it names one.
void Log(const std::string& line) {
    if (logPath.empty())
        return;
    if (FILE* file = fopen(logPath.c_str(), "ab")) {
        fprintf(file, "%s\r\n", line.c_str());
        fclose(file);
    }
}

// A failure the user must see: in the window, on stderr and in the log.
void Report(const std::string& message) {
    fprintf(stderr, "qmpaint: %s\n", message.c_str());
    fflush(stderr);
    Log("error: " + message);
    if (window)
        window->ShowError(message);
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

int Paint(const PainterOptions& options, const std::string& exchangePath, const std::string& temporary) {
    PaintResult result;
    std::string error;
    const PaintProgress progress = [](const std::string& step, double done, const TextureImage* image) {
        if (window)
            window->ShowProgress(step, done, image);
    };
    if (!PaintExchange(exchangePath, temporary, options, result, error, progress)) {
        DeleteFileA(temporary.c_str());
        Report(error + "; the exchange file is left as it is");
        return 0;
    }
    if (!ReplaceExchangeFile(temporary, exchangePath))
        return 0;
    Log("returned coordinates for " + std::to_string(result.meshes) + " meshes (" +
        std::to_string(result.faces) + " faces, new layouts in " + std::to_string(result.charts) +
        " charts) and textures for " + std::to_string(result.materials) + " materials");
    for (size_t i = 0; i < result.textures.size(); ++i)
        Log("texture: " + result.textures[i] + " (" + std::to_string(result.textureSizes[i]) + " x " +
            std::to_string(result.textureSizes[i]) + ")");
    return 1;
}

// A copy of what the host will read, for looking at after the import has deleted it.
int KeepReturnFile(const PainterOptions& options, const std::string& exchangePath) {
    if (options.keepReturnPath.empty())
        return 1;
    if (!CopyFileA(exchangePath.c_str(), options.keepReturnPath.c_str(), FALSE)) {
        Report("cannot keep a copy of the return file in " + options.keepReturnPath + " (error " +
               std::to_string(GetLastError()) + ")");
        return 0;
    }
    Log("kept a copy of the return file in " + options.keepReturnPath);
    return 1;
}

// The window handle's upper half is not in the parameter; Windows handles are 32-bit values
// sign-extended to 64 bits.
HWND AnswerWindow(uint32_t window) {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(static_cast<int32_t>(window)));
}

int Answer(uint32_t answerWindow) {
    const HWND handle = AnswerWindow(answerWindow);
    if (!PostMessageA(handle, EXCHANGE_DONE_MESSAGE, 0, 0)) {
        Report("cannot post " + AnswerName() + " to window " + Hex8(answerWindow) + " (error " +
               std::to_string(GetLastError()) + ")");
        return 0;
    }
    Log("answered: " + AnswerName() + " posted to window " + Hex8(answerWindow));
    if (window)
        window->ShowProgress("answered the host", 1, nullptr);
    return 1;
}

// Waits until the named event is set (a test holds the painter until it has seen what it looks for),
// at most holdLimitMs: a test that ends without setting it does not leave the host waiting for ever.
void WaitForHoldEvent(const std::string& name) {
    if (window)
        window->ShowProgress("waiting for the event " + name + ", as asked", 0, nullptr);
    const HANDLE event = CreateEventA(nullptr, TRUE, FALSE, name.c_str());
    if (!event) {
        Log("cannot open the event " + name + " (error " + std::to_string(GetLastError()) + "); not waiting");
        return;
    }
    const bool set = WaitForSingleObject(event, holdLimitMs) == WAIT_OBJECT_0;
    CloseHandle(event);
    Log(set ? "released by the event " + name
            : "the event " + name + " was not set within " + std::to_string(holdLimitMs) + " ms; going on");
}

// The whole exchange after the parameter was taken; returns the exit code.
int Exchange(const PainterOptions& options, const LaunchParameter& parameter,
             const std::string& exchangePath) {
    if (options.delayMs > 0) {
        if (window)
            window->ShowProgress("waiting " + std::to_string(options.delayMs) + " ms, as asked", 0, nullptr);
        Sleep(static_cast<DWORD>(options.delayMs));
        Log("waited " + std::to_string(options.delayMs) + " ms");
    }
    if (!options.holdEvent.empty())
        WaitForHoldEvent(options.holdEvent);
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
        worked = Paint(options, exchangePath, temporary);
    else
        Log("left the exchange file as it is");
    worked &= KeepReturnFile(options, exchangePath);
    // The host waits for the message in every case; a failed work leaves the exchange file, which the
    // host then reads as a return file that changes nothing.
    const int answered = Answer(parameter.window);
    return worked && answered ? exitDone : exitWorkFailed;
}

// Runs the exchange in the window when there is one (its thread shows the progress and closes the
// window at the end), on this thread otherwise.
int Run(const PainterOptions& options, const LaunchParameter& parameter, const std::string& exchangePath) {
    PainterWindow shown(exchangePath, options.keepOpen, options.errorShownMs);
    if (!shown.Open(AnswerWindow(parameter.window)))
        return Exchange(options, parameter, exchangePath);
    window = &shown;
    const int code = shown.RunWork([&] { return Exchange(options, parameter, exchangePath); });
    window = nullptr;
    return code;
}

// A refusal shown in a window of its own as well, since a program started from the desktop has no
// console to print to.
int Refuse(const std::string& message, int errorShownMs) {
    PainterWindow shown("", false, errorShownMs);
    if (shown.Open(nullptr)) {
        window = &shown;
        shown.RunWork([&] {
            Report(message);
            return exitRefused;
        });
        window = nullptr;
    } else {
        Report(message);
    }
    return exitRefused;
}

bool AsksForHelp(const std::string& text) {
    return text == "--help" || text == "-h" || text == "/?";
}

} // namespace

int main() {
    if (const char* path = getenv("QMPAINT_LOG"))
        logPath = path;
    const std::string text = ParameterText(GetCommandLineA());
    if (AsksForHelp(text)) {
        printf("%s\n%s", usage, painterOptionsHelp);
        return exitDone;
    }
    Log("parameter: " + text);

    PainterOptions options;
    LaunchParameter parameter;
    std::string error;
    if (!ReadPainterOptions([](const char* name) { return getenv(name); }, options, error))
        return Refuse(error, options.errorShownMs);
    if (!ParseLaunchParameter(text, parameter, error))
        return Refuse(error + "; expected one parameter \"" + LAUNCH_TOKEN + "XXXXXXXXPATH\"" +
                          " (qmpaint.exe --help says more)",
                      options.errorShownMs);
    const std::string exchangePath = FullPath(parameter.exchangePath);
    Log("window: " + Hex8(parameter.window));
    Log("exchange file: " + exchangePath);
    Log(std::string("mode: ") + PainterModeName(options.mode));

    if (options.mode == PainterMode::Fail) {
        Log("failed at once, as asked; no answer");
        return exitWorkFailed;
    }
    return Run(options, parameter, exchangePath);
}
