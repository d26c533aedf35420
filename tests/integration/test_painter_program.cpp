// qmpaint.exe as the plug-in meets it: started with ShellExecuteEx and the one parameter, answering a
// window of this process with message 0x8000, leaving a return file at the exchange path.

#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"

#include "exchange_reader.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace {

// The message the painter posts to the window named in its parameter; AnswerProc counts every one
// it receives.
const UINT completionMessage = 0x8000;
const uint64_t meshKey = 0x00007FF6A1B2C3D0ull;
const uint64_t materialKey = 0x000001D2AAAA0008ull;

// Reset by RunPainter before each start and copied into PainterRun once the painter has ended, so
// a run counts only its own answers; only this thread touches it, because AnswerProc runs inside
// DispatchMessages.
int answers = 0;

LRESULT CALLBACK AnswerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == completionMessage) {
        ++answers;
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// A message-only window in place of the plug-in's waiting dialog.
HWND CreateAnswerWindow() {
    // Zero-initialised, so every field left unset, such as style, icon and cursor, stays empty,
    // which a message-only window never uses.
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = AnswerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "QmpaintTestAnswer";
    RegisterClassA(&windowClass); // fails harmlessly when an earlier test registered it
    // HWND_MESSAGE as parent makes the window message-only: it is never shown and is not among the
    // top-level windows that EnumWindows reports, yet messages posted to it still reach this
    // thread's queue.
    return CreateWindowExA(0, windowClass.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           windowClass.hInstance, nullptr);
}

void DispatchMessages() {
    MSG message;
    // Empties the queue without blocking; a message posted to the answer window reaches AnswerProc
    // only through DispatchMessageA here.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

std::string ProgramFolder() {
    char path[MAX_PATH];
    // The folder of the running test program, ending in its backslash; if the path held no
    // backslash, find_last_of gives npos, npos + 1 wraps to 0, and the result is empty.
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string program(path, length);
    return program.substr(0, program.find_last_of('\\') + 1);
}

struct PainterRun {
    DWORD exitCode = 0;
    int answers = 0;
};

// Starts the painter the way the plug-in does and dispatches this thread's messages until it has ended;
// whileRunning, when given, is called with the painter's process id about every 50 ms meanwhile.
PainterRun RunPainter(const std::string& parameter,
                      const std::function<void(DWORD)>& whileRunning = nullptr) {
    const std::string program = ProgramFolder() + "qmpaint.exe";
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // NOCLOSEPROCESS returns the process handle that the wait below needs, NO_UI keeps a failed
    // start from opening an error box, and NOASYNC makes the call finish starting the program
    // before it returns.
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    info.lpFile = program.c_str();
    info.lpParameters = parameter.c_str();
    info.nShow = SW_RESTORE;
    answers = 0;
    PainterRun run;
    if (!ShellExecuteExA(&info) || !info.hProcess) {
        ADD_FAILURE() << "cannot start " << program;
        return run;
    }
    // A two-minute limit, so a painter that never ends fails this test instead of hanging the
    // whole run.
    const ULONGLONG limit = GetTickCount64() + 120000;
    for (;;) {
        // Returns WAIT_OBJECT_0 when the process has ended, WAIT_OBJECT_0 + 1 when input is
        // waiting in this thread's queue, and WAIT_TIMEOUT after 50 ms with neither; whileRunning
        // is called only on a timeout before the limit.
        const DWORD woken = MsgWaitForMultipleObjects(1, &info.hProcess, FALSE, 50, QS_ALLINPUT);
        if (woken == WAIT_OBJECT_0 + 1) {
            DispatchMessages();
            continue;
        }
        if (woken == WAIT_TIMEOUT && GetTickCount64() < limit) {
            if (whileRunning)
                whileRunning(GetProcessId(info.hProcess));
            continue;
        }
        // Reached on a timeout after the limit or on a failed wait; exit code 99 marks the killed
        // process, and the wait makes sure it has ended before its exit code is read.
        if (woken != WAIT_OBJECT_0) {
            ADD_FAILURE() << "qmpaint.exe did not end";
            TerminateProcess(info.hProcess, 99);
            WaitForSingleObject(info.hProcess, INFINITE);
        }
        break;
    }
    DispatchMessages(); // a message posted just before the end
    GetExitCodeProcess(info.hProcess, &run.exitCode);
    CloseHandle(info.hProcess);
    run.answers = answers;
    return run;
}

std::vector<std::string> Lines(const std::string& path) {
    // Binary mode leaves the CR of each CRLF in place, so it is stripped below; a missing file
    // gives an empty vector instead of an error.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Matches on the start of a line, so a log line may carry more text after the expected words; an
// empty start matches any line, and none at all if the log is empty.
bool HasLine(const std::vector<std::string>& lines, const std::string& start) {
    for (const std::string& line : lines)
        if (line.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

class PainterProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // Blanks in the folder: the parameter must stay one argument.
        dir = std::string(temp) + "qmpaint program " + std::to_string(GetTickCount()) + "\\";
        std::filesystem::create_directories(dir);
        exchangePath = dir + "qmexchange.bin";
        logPath = dir + "log.txt";
        // The painter inherits this process's environment, so a mode, delay or hold event left
        // behind by an earlier test would otherwise change how the next run behaves.
        for (const char* name : {"QMPAINT_MODE", "QMPAINT_DELAY_MS", "QMPAINT_CHUNKS", "QMPAINT_HOLD_EVENT"})
            SetEnvironmentVariableA(name, nullptr);
        SetEnvironmentVariableA("QMPAINT_LOG", logPath.c_str());
        // Errors are read from the log, not from the window: it closes at once.
        SetEnvironmentVariableA("QMPAINT_ERROR_MS", "0");
        window = CreateAnswerWindow();
        ASSERT_NE(window, nullptr);
        WriteExchangeFile();
        // The exact bytes as written, kept for ExpectExchangeFileUnchanged and for putting the
        // file back after a run replaces it.
        exchangeBytes = ReadFileBytes(exchangePath);
    }
    void TearDown() override {
        DestroyWindow(window);
        SetEnvironmentVariableA("QMPAINT_LOG", nullptr);
        SetEnvironmentVariableA("QMPAINT_ERROR_MS", nullptr);
        std::filesystem::remove_all(dir);
    }

    // One material and one mesh of two faces.
    void WriteExchangeFile() {
        ChunkFile file;
        ASSERT_TRUE(file.Open(exchangePath.c_str(), ChunkFile::ForWriting));
        const uint32_t one = 1;
        // The material list holds a count of one and, nested inside it, the material chunk; the
        // two EndChunk calls below close the material first and then the list.
        file.BeginChunk(CHUNK_MATERIAL_LIST, 0, nullptr);
        file.Write(&one, 4);
        file.BeginChunk(CHUNK_MATERIAL, materialKey, "Red");
        // The payload up to the shader flag, as far as the painter reads: diffuse colour, amount, map
        // state, texture, specular colour, amount, map state, texture, shader flag.
        const float red[4] = {0.8f, 0.1f, 0.1f, 1.0f};
        const int32_t none = 0;
        // The fourth float of red is taken as the amount, so each of the two blocks is colour and
        // amount, a zero map state and an empty texture string of one NUL byte; the last zero is
        // the shader flag.
        for (int block = 0; block < 2; ++block) {
            file.Write(red, sizeof red);
            file.Write(&none, 4);
            file.Write("", 1);
        }
        file.Write(&none, 4);
        file.EndChunk();
        file.EndChunk();
        const float head[13] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0}; // transform, parent 0
        const int32_t vertexCount = 4, faceCount = 2;
        // Four corners of a unit square in the z = 0 plane, three floats each; each face below
        // takes four values, three vertex indices and a 7, and the 18 zero floats give nine to
        // each of the two faces.
        const float vertices[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        const uint32_t faces[8] = {0, 1, 2, 7, 2, 3, 0, 7};
        const std::vector<float> corners(18, 0.0f);
        file.BeginChunk(CHUNK_MESH, meshKey, "Plane001");
        file.Write(head, sizeof head);
        file.Write(&one, 4);
        file.Write(&materialKey, 4);
        file.Write(&vertexCount, 4);
        file.Write(vertices, sizeof vertices);
        file.Write(&faceCount, 4);
        file.Write(faces, sizeof faces);
        file.Write(&faceCount, 4);
        file.Write(corners.data(), static_cast<int>(corners.size() * sizeof(float)));
        file.EndChunk();
        ASSERT_TRUE(file.Close());
    }

    // The parameter exactly as the plug-in formats it.
    std::string Parameter() const {
        char handle[9];
        // Only the low 32 bits of the handle are printed, as eight hex digits; the buffer of 9
        // holds those digits and the NUL.
        snprintf(handle, sizeof handle, "%08x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(window)));
        // The exchange path comes straight after the eight hex digits with no separator, and the
        // opening quote plus the 28 characters up to hWnd: make the digits start at index 29,
        // which the bad-parameter cases below count on.
        return "\"PLUGIN_MESSAGE_1001377:hWnd:" + std::string(handle) + exchangePath + "\"";
    }

    void ExpectExchangeFileUnchanged(const char* what) const {
        EXPECT_EQ(ReadFileBytes(exchangePath), exchangeBytes) << what;
        // A leftover .qmpaint-tmp next to the exchange file would mean the painter started writing
        // a return file without finishing it.
        EXPECT_FALSE(std::filesystem::exists(exchangePath + ".qmpaint-tmp")) << what;
    }

    std::string dir, exchangePath, logPath;
    HWND window = nullptr;
    Bytes exchangeBytes;
};

TEST_F(PainterProgramTest, PaintsReplacesTheExchangeFileWithTheReturnFileAndAnswers) {
    const std::string parameter = Parameter();
    const PainterRun run = RunPainter(parameter);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.answers, 1);
    const std::vector<std::string> log = Lines(logPath);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log[0], "parameter: " + parameter);

    const ExchangeFile returned = ReadExchangeFile(exchangePath);
    ASSERT_EQ(returned.error, "");
    ASSERT_EQ(returned.chunks.size(), 3u);
    EXPECT_EQ(returned.chunks[0].id, static_cast<uint32_t>(CHUNK_RETURN_UV));
    EXPECT_EQ(returned.chunks[0].key, meshKey);
    // The UV chunk is keyed by the mesh and begins with 2, the face count written in
    // WriteExchangeFile.
    EXPECT_EQ(PayloadReader(returned.chunks[0].payload).I32(), 2);
    EXPECT_EQ(returned.chunks[1].id, static_cast<uint32_t>(CHUNK_RETURN_MATERIAL));
    EXPECT_EQ(returned.chunks[1].key, materialKey);
    PayloadReader material(returned.chunks[1].payload);
    EXPECT_EQ(material.U32(), 0xCu);
    // The colour and amount are read only to move past them to the map state and the texture path.
    material.Vec3();
    material.F32();
    EXPECT_EQ(material.I32(), 1);
    const std::string texture = material.String();
    // The painted texture is named from the material and goes into the folder of the exchange
    // file.
    EXPECT_EQ(texture, dir + "qmpaint_1_m1_diffuse.png");
    EXPECT_TRUE(std::filesystem::exists(texture));
    EXPECT_FALSE(std::filesystem::exists(exchangePath + ".qmpaint-tmp"));
}

// The top-level windows of a process, as class names, and whether each is visible.
std::vector<std::pair<std::string, bool>> WindowsOf(DWORD process) {
    struct Search {
        DWORD process;
        std::vector<std::pair<std::string, bool>> found;
    } search{process, {}};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            // The lambda captures nothing, so it converts to the callback pointer; the Search
            // struct reaches it through the LPARAM, and returning TRUE keeps the enumeration going
            // over every top-level window.
            auto* s = reinterpret_cast<Search*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            char name[256] = {};
            GetClassNameA(window, name, sizeof name);
            if (owner == s->process)
                s->found.push_back({name, IsWindowVisible(window) != 0});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The subsystem field of a program's PE header: 2 for a windowed program, 3 for a console program.
int Subsystem(const std::string& program) {
    const Bytes image = ReadFileBytes(program);
    // The four bytes at 0x3C are the little-endian offset of the PE signature; after its 4 bytes
    // come the 20-byte COFF header and then the optional header, whose subsystem field sits at
    // offset 68; at() throws on a file too short for any of these.
    const uint32_t pe = image.at(0x3C) | image.at(0x3D) << 8 | image.at(0x3E) << 16 | image.at(0x3F) << 24;
    return image.at(pe + 4 + 20 + 68) | image.at(pe + 4 + 20 + 69) << 8;
}

TEST_F(PainterProgramTest, ShowsItsWindowWhileItWorksAndNoConsoleAndClosesItAfterTheAnswer) {
    EXPECT_EQ(Subsystem(ProgramFolder() + "qmpaint.exe"), IMAGE_SUBSYSTEM_WINDOWS_GUI);
    // The painter waits before its work until the test has seen its window shown.
    const std::string hold = "qmpaint program test " + std::to_string(GetCurrentProcessId());
    // Manual-reset and named after this process's id, so the painter can open it by name and, once
    // set, it stays set until the painter has seen it.
    const HANDLE release = CreateEventA(nullptr, TRUE, FALSE, hold.c_str());
    ASSERT_NE(release, nullptr);
    SetEnvironmentVariableA("QMPAINT_HOLD_EVENT", hold.c_str());
    std::set<std::pair<std::string, bool>> seen;
    DWORD painter = 0;
    const PainterRun run = RunPainter(Parameter(), [&](DWORD process) {
        painter = process;
        for (const auto& window : WindowsOf(process))
            seen.insert(window);
        // Releases the painter only once its window has been seen both existing and visible; the
        // set keeps every class and visibility pair from every poll.
        if (seen.count({"QmpaintWindow", true}))
            SetEvent(release);
    });
    SetEnvironmentVariableA("QMPAINT_HOLD_EVENT", nullptr);
    CloseHandle(release);
    EXPECT_TRUE(HasLine(Lines(logPath), "released by the event " + hold));
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.answers, 1);
    EXPECT_EQ(seen.count({"QmpaintWindow", true}), 1u) << "the painter's window was shown";
    for (const auto& [name, visible] : seen)
        EXPECT_TRUE(name.find("Console") == std::string::npos) << name << " belongs to the painter";
    // After RunPainter returns the process has ended, so any window still listed under its id
    // would be a leak.
    EXPECT_TRUE(WindowsOf(painter).empty()) << "the window closed with the program";
    EXPECT_EQ(ReadExchangeFile(exchangePath).chunks.at(0).id, static_cast<uint32_t>(CHUNK_RETURN_UV));
}

TEST_F(PainterProgramTest, KeepsACopyOfTheReturnFileWhenAsked) {
    const std::string kept = dir + "kept.bin";
    SetEnvironmentVariableA("QMPAINT_KEEP_RETURN", kept.c_str());
    const PainterRun run = RunPainter(Parameter());
    SetEnvironmentVariableA("QMPAINT_KEEP_RETURN", nullptr);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.answers, 1);
    EXPECT_EQ(ReadFileBytes(kept), ReadFileBytes(exchangePath));
    EXPECT_TRUE(HasLine(Lines(logPath), "kept a copy of the return file in " + kept));
}

TEST_F(PainterProgramTest, TakesTheParameterAlsoWithoutItsQuotes) {
    const std::string quoted = Parameter();
    // Drops the first and last characters, the two quotes Parameter adds.
    const std::string bare = quoted.substr(1, quoted.size() - 2);
    const PainterRun run = RunPainter(bare);
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_EQ(run.answers, 1);
    EXPECT_EQ(Lines(logPath).at(0), "parameter: " + bare);
    EXPECT_EQ(ReadExchangeFile(exchangePath).chunks.at(0).id, static_cast<uint32_t>(CHUNK_RETURN_UV));
}

TEST_F(PainterProgramTest, ModesForTestsDoWhatTheySay) {
    const std::string chunksPath = dir + "chunks.bin";
    const Bytes chunks = {9, 0, 0, 0, 1, 2, 3, 4};
    std::ofstream(chunksPath, std::ios::binary)
        .write(reinterpret_cast<const char*>(chunks.data()), chunks.size());
    // Each case gives the mode and delay put into the environment, the expected exit code and
    // answer count, whether the exchange file should end up as the bytes of chunks.bin, and a line
    // that must open some log line.
    const struct {
        const char* mode;
        const char* delay;
        DWORD exitCode;
        int answers;
        bool replaced;
        const char* logLine;
    } cases[] = {
        {"untouched", nullptr, 0, 1, false, "left the exchange file as it is"},
        {"untouched", "300", 0, 1, false, "waited 300 ms"},
        {"never", nullptr, 0, 0, false, "no answer, as asked"},
        {"fail", nullptr, 1, 0, false, "failed at once"},
        {"chunks", nullptr, 0, 1, true, "replaced the exchange file with a copy of "},
        {"sometimes", nullptr, 2, 0, false, "error: QMPAINT_MODE"},
    };
    SetEnvironmentVariableA("QMPAINT_CHUNKS", chunksPath.c_str());
    for (const auto& c : cases) {
        SetEnvironmentVariableA("QMPAINT_MODE", c.mode);
        // A nullptr delay removes the variable, so only the case that names a delay runs with one.
        SetEnvironmentVariableA("QMPAINT_DELAY_MS", c.delay);
        // Removing the log before each run makes the HasLine check see only this run's lines.
        std::filesystem::remove(logPath);
        const PainterRun run = RunPainter(Parameter());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.mode;
        EXPECT_EQ(run.answers, c.answers) << c.mode;
        EXPECT_TRUE(HasLine(Lines(logPath), c.logLine)) << c.mode << ": " << c.logLine;
        if (c.replaced) {
            EXPECT_EQ(ReadFileBytes(exchangePath), chunks) << c.mode;
            // Puts the original bytes back, so the check below and the next cases compare against
            // the file SetUp wrote.
            std::ofstream(exchangePath, std::ios::binary)
                .write(reinterpret_cast<const char*>(exchangeBytes.data()), exchangeBytes.size());
        }
        ExpectExchangeFileUnchanged(c.mode);
        // No mode here paints, so the texture from a normal run must never appear.
        EXPECT_FALSE(std::filesystem::exists(dir + "qmpaint_1_m1_diffuse.png")) << c.mode;
    }
}

TEST_F(PainterProgramTest, RefusesABadParameterWithoutAnsweringOrTouchingTheFile) {
    const std::string good = Parameter();
    const std::string cases[] = {
        "",
        "\"PLUGIN_MESSAGE_1001377:hWnd:00000000" + exchangePath + "\"",
        "\"PLUGIN_MESSAGE_1001377:hWnd:0x" + good.substr(31, 6) + exchangePath + "\"",
        "\"PLUGIN_MESSAGE_1001377:HWND:" + good.substr(29),
        good + " \"second argument\"",
    };
    for (const std::string& parameter : cases) {
        std::filesystem::remove(logPath);
        const PainterRun run = RunPainter(parameter);
        EXPECT_EQ(run.exitCode, 2u) << parameter;
        EXPECT_EQ(run.answers, 0) << parameter;
        const std::vector<std::string> log = Lines(logPath);
        EXPECT_EQ(log.at(0), "parameter: " + parameter);
        EXPECT_TRUE(HasLine(log, "error: ")) << parameter;
        ExpectExchangeFileUnchanged(parameter.c_str());
    }
}

TEST_F(PainterProgramTest, AnUnreadableExchangeFileIsLeftAsItIsAndTheHostStillGetsItsAnswer) {
    // exchangeBytes is cut as well as the file, so ExpectExchangeFileUnchanged compares against
    // the truncated bytes.
    exchangeBytes.resize(exchangeBytes.size() - 25); // no end chunk
    std::ofstream(exchangePath, std::ios::binary)
        .write(reinterpret_cast<const char*>(exchangeBytes.data()), exchangeBytes.size());
    const PainterRun run = RunPainter(Parameter());
    EXPECT_EQ(run.exitCode, 1u);
    // Exit code 1 with one answer: the host is still told the painter has finished even though the
    // file could not be read.
    EXPECT_EQ(run.answers, 1);
    EXPECT_TRUE(HasLine(Lines(logPath), "error: the exchange file"));
    ExpectExchangeFileUnchanged("truncated");
    EXPECT_FALSE(std::filesystem::exists(dir + "qmpaint_1_m1_diffuse.png"));
}

} // namespace
