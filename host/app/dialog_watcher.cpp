// The dialog watcher: polls the process's top-level dialogs and answers them as the script says.
#ifdef _WIN32

#include "dialog_watcher.h"

#include <commctrl.h>
#include <shlobj.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

// Short, so that a dialog is answered about as soon as it is shown (it must stay for two polls).
constexpr auto pollPeriod = std::chrono::milliseconds(10);
// A dialog just answered is left alone this long: it may take a moment to close or to show the
// dialog that the answer opened.
constexpr auto settleTime = std::chrono::milliseconds(400);
// The file-name box of the open-file dialog: its control ID in the system's dialog template.
constexpr int FILE_NAME_BOX = 0x47c;

// Whether a program that this process started since `since` is running: what a dialog of the current
// action may wait for. Programs started before the action (the desktop and console processes that the
// system may start for this one) do not count.
bool StartedProgramRunning(const FILETIME& since) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry;
    entry.dwSize = sizeof entry;
    const DWORD self = GetCurrentProcessId();
    bool running = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !running;
         more = Process32Next(snapshot, &entry)) {
        if (entry.th32ParentProcessID != self || entry.th32ProcessID == self)
            continue;
        HANDLE process =
            OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        FILETIME created, exited, kernel, user;
        if (process && GetProcessTimes(process, &created, &exited, &kernel, &user))
            running =
                CompareFileTime(&created, &since) >= 0 && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        if (process)
            CloseHandle(process);
    }
    CloseHandle(snapshot);
    return running;
}

std::string WindowText(HWND window) {
    char text[2048];
    int length = GetWindowTextA(window, text, sizeof text);
    return std::string(text, length > 0 ? length : 0);
}

std::string ClassOf(HWND window) {
    char name[64];
    int length = GetClassNameA(window, name, sizeof name);
    return std::string(name, length > 0 ? length : 0);
}

BOOL CALLBACK CollectStaticText(HWND child, LPARAM lines) {
    if (_stricmp(ClassOf(child).c_str(), "Static") == 0) {
        std::string text = WindowText(child);
        if (!text.empty())
            reinterpret_cast<std::vector<std::string>*>(lines)->push_back(text);
    }
    return TRUE;
}

std::string DialogText(HWND dialog) {
    std::vector<std::string> lines;
    EnumChildWindows(dialog, CollectStaticText, reinterpret_cast<LPARAM>(&lines));
    std::string text;
    for (const std::string& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

// The text of the open-file dialog's file name box; empty for other dialogs.
std::string FileNameText(HWND dialog) {
    HWND box = GetDlgItem(dialog, FILE_NAME_BOX);
    return box ? WindowText(box) : "";
}

BOOL CALLBACK CollectDialog(HWND window, LPARAM dialogs) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassOf(window) == "#32770")
        reinterpret_cast<std::vector<HWND>*>(dialogs)->push_back(window);
    return TRUE;
}

BOOL CALLBACK FindTree(HWND child, LPARAM tree) {
    if (ClassOf(child) != "SysTreeView32")
        return TRUE;
    *reinterpret_cast<HWND*>(tree) = child;
    return FALSE;
}

// The text of the folder browser's selected tree item.
std::string SelectedFolderName(HWND dialog) {
    HWND tree = nullptr;
    EnumChildWindows(dialog, FindTree, reinterpret_cast<LPARAM>(&tree));
    if (!tree)
        return "";
    char text[MAX_PATH] = "";
    TVITEMA item = {};
    item.mask = TVIF_TEXT;
    item.hItem = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!item.hItem || !SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return "";
    return text;
}

// Reads the folder's entries once.
void ListEntries(const std::string& folder) {
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    while (FindNextFileA(search, &entry)) {
    }
    FindClose(search);
}

// Lists path and the folders on its way once. Under Wine the folder browser matches the folder it
// is asked to select against the folders it lists by their file data, access time included; Linux
// updates that time on the first read after a change, so a new folder would not match the one the
// browser listed before. Listed before the browser opens, the times stay as they are.
void ListFoldersOnTheWay(const std::string& path) {
    for (size_t separator = path.find('\\', 3); separator != std::string::npos;
         separator = path.find('\\', separator + 1))
        ListEntries(path.substr(0, separator));
    ListEntries(path);
}

// Selects path in the folder browser. The browser fills its tree while it opens and may select its
// root after an early request, so the request is repeated until the folder stays selected. A drive
// root is shown under a display name of its own and is only requested.
bool SelectFolder(HWND dialog, const std::string& path) {
    size_t slash = path.find_last_of('\\');
    std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    int steadyChecks = 0;
    for (int attempt = 0; attempt < 50 && steadyChecks < 2; ++attempt) {
        if (steadyChecks == 0)
            SendMessageA(dialog, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(path.c_str()));
        Sleep(150);
        bool selected = leaf.empty() || _stricmp(SelectedFolderName(dialog).c_str(), leaf.c_str()) == 0;
        steadyChecks = selected ? steadyChecks + 1 : 0;
    }
    return steadyChecks >= 2;
}

void PostCommand(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

} // namespace

DialogStep PressButton(const std::string& caption, int button, const std::string& text) {
    return {caption, text, DialogStep::ButtonPress, button, "", nullptr};
}

DialogStep EnterFile(const std::string& caption, const std::string& path) {
    return {caption, "", DialogStep::FileEntry, IDOK, path, nullptr};
}

DialogStep ChooseFolder(const std::string& caption, const std::string& path) {
    return {caption, "", DialogStep::FolderChoice, IDOK, path, nullptr};
}

struct DialogWatcher::Candidate {
    HWND window;
    std::string caption;
    std::string text;
    std::string fileName;
};

DialogWatcher::DialogWatcher(std::vector<DialogStep> steps, std::chrono::milliseconds timeLimit,
                             std::chrono::milliseconds programTimeLimit)
    : script(std::move(steps)), limit(timeLimit), programLimit(programTimeLimit), lastProgress(Clock::now()) {
    GetSystemTimeAsFileTime(&startedAt);
    for (const DialogStep& step : script)
        if (step.action == DialogStep::FolderChoice)
            ListFoldersOnTheWay(step.path);
    thread = std::thread([this] { Run(); });
}

DialogWatcher::~DialogWatcher() {
    if (thread.joinable())
        Finish();
}

std::string DialogWatcher::Finish() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    if (thread.joinable())
        thread.join();
    std::lock_guard<std::mutex> lock(mutex);
    std::string report;
    for (const std::string& failure : failures)
        report += failure + "\n";
    if (failures.empty() && nextStep < script.size())
        report += "expected dialog \"" + script[nextStep].caption + "\" was never shown\n";
    return report;
}

bool DialogWatcher::WaitForSteps() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return nextStep >= script.size() || !failures.empty() || stopping; });
    return nextStep >= script.size() && failures.empty();
}

std::vector<SeenDialog> DialogWatcher::Seen() {
    std::lock_guard<std::mutex> lock(mutex);
    return seen;
}

void DialogWatcher::Fail(const std::string& message) {
    failures.push_back(message);
    changed.notify_all();
}

void DialogWatcher::Run() {
    std::unique_lock<std::mutex> lock(mutex);
    while (!stopping) {
        lock.unlock();
        Clock::time_point now = Clock::now();
        Poll(now);
        lock.lock();
        changed.wait_for(lock, pollPeriod, [this] { return stopping; });
    }
}

void DialogWatcher::Poll(Clock::time_point now) {
    std::vector<HWND> windows;
    EnumWindows(CollectDialog, reinterpret_cast<LPARAM>(&windows));
    std::vector<Candidate> dialogs;
    for (HWND window : windows)
        dialogs.push_back({window, WindowText(window), DialogText(window), FileNameText(window)});

    // Decided under the lock, done after it: answering sends messages to the dialog's thread, which
    // may be the thread that reads the results.
    std::vector<std::pair<HWND, DialogStep>> answers;
    std::vector<HWND> cancels;
    bool endProcess = false;
    std::string stuckCaption;
    std::vector<std::string> earlierFailures; // said before the process ends, as nobody else will
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto* table : {&waitingSince, &handledAt, &programWaitSince}) {
            for (auto it = table->begin(); it != table->end();)
                it = std::find(windows.begin(), windows.end(), it->first) == windows.end() ? table->erase(it)
                                                                                           : ++it;
        }
        const DialogStep* step = nextStep < script.size() && failures.empty() ? &script[nextStep] : nullptr;
        // Asked once per poll, and only when a clock depends on it.
        int programRunning = -1;
        auto waitsForProgram = [&programRunning, this] {
            if (programRunning < 0)
                programRunning = StartedProgramRunning(startedAt) ? 1 : 0;
            return programRunning == 1;
        };
        std::vector<HWND> matching;
        for (const Candidate& dialog : dialogs) {
            auto handled = handledAt.find(dialog.window);
            bool settling = handled != handledAt.end() && now - handled->second < settleTime;
            if (settling || !IsWindowEnabled(dialog.window))
                continue; // our last answer is taking effect, or it waits for a dialog of its own
            if (step && dialog.caption == step->caption &&
                dialog.text.find(step->text) != std::string::npos) {
                matching.push_back(dialog.window);
                if (std::find(steady.begin(), steady.end(), dialog.window) != steady.end() &&
                    CanAnswer(dialog, *step)) {
                    HWND owner = GetWindow(dialog.window, GW_OWNER);
                    seen.push_back(
                        {dialog.caption, dialog.text, dialog.fileName, owner && !IsWindowEnabled(owner)});
                    answers.emplace_back(dialog.window, *step);
                    handledAt[dialog.window] = now;
                    waitingSince.erase(dialog.window);
                    ++nextStep;
                    lastProgress = now;
                    changed.notify_all();
                    step = nullptr; // one answer per poll
                    matching.clear();
                }
                continue;
            }
            // While a program that the host started runs, the dialog waits for it (an exchange's
            // connection dialog is answered by its painter): the script's clock starts again when the
            // program ends, and only the program limit, when there is one, applies meanwhile.
            const bool forProgram = waitsForProgram();
            if (forProgram)
                waitingSince[dialog.window] = now;
            else
                programWaitSince.erase(dialog.window);
            auto since =
                (forProgram ? programWaitSince : waitingSince).emplace(dialog.window, now).first->second;
            const std::chrono::milliseconds allowed = forProgram ? programLimit : limit;
            if (allowed.count() == 0 || now - since < allowed)
                continue;
            if (cancelAttempts[dialog.window]++ == 0) {
                Fail("dialog \"" + dialog.caption + "\" was not answered within " +
                     std::to_string(allowed.count()) + " ms" +
                     (forProgram ? " while the program that the host started ran" : "") +
                     "; it showed: " + dialog.text);
                cancels.push_back(dialog.window);
                handledAt[dialog.window] = now;
                waitingSince[dialog.window] = now;
            } else {
                endProcess = true;
                stuckCaption = dialog.caption;
                earlierFailures = failures;
            }
        }
        steady = matching;
        if (step && waitsForProgram())
            lastProgress = now; // the expected dialog may follow the program's end
        if (step && now - lastProgress > limit) {
            Fail("expected dialog \"" + step->caption + "\"" +
                 (step->text.empty() ? "" : " showing \"" + step->text + "\"") + " did not appear within " +
                 std::to_string(limit.count()) + " ms");
        }
    }

    for (const auto& [window, step] : answers)
        Answer(window, step);
    for (HWND window : cancels)
        PostCommand(window, IDCANCEL);
    if (endProcess) {
        for (const std::string& failure : earlierFailures)
            fprintf(stderr, "dialog watcher: %s\n", failure.c_str());
        fprintf(stderr, "dialog watcher: dialog \"%s\" cannot be closed; ending the process\n",
                stuckCaption.c_str());
        fflush(stderr);
        ExitProcess(3);
    }
}

bool DialogWatcher::CanAnswer(const Candidate& dialog, const DialogStep& step) {
    int control = step.action == DialogStep::ButtonPress ? step.button
                  : step.action == DialogStep::FileEntry ? FILE_NAME_BOX
                                                         : IDOK;
    if (GetDlgItem(dialog.window, control))
        return true;
    Fail("dialog \"" + dialog.caption + "\" has no control " + std::to_string(control) + " to answer with");
    return false;
}

void DialogWatcher::Answer(HWND dialog, const DialogStep& step) {
    if (step.beforeAnswer)
        step.beforeAnswer();
    if (step.action == DialogStep::FileEntry) {
        SendMessageA(GetDlgItem(dialog, FILE_NAME_BOX), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(step.path.c_str()));
    } else if (step.action == DialogStep::FolderChoice && !SelectFolder(dialog, step.path)) {
        std::lock_guard<std::mutex> lock(mutex);
        Fail("the folder browser did not select \"" + step.path + "\"");
        PostCommand(dialog, IDCANCEL);
        return;
    }
    PostCommand(dialog, step.action == DialogStep::ButtonPress ? step.button : IDOK);
}

#endif
