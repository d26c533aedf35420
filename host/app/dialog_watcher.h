// Answers the modal dialogs of a run from a watcher thread, as a user would: each expected dialog is
// found by its caption (and, where captions repeat, by a piece of its text), what it shows is
// recorded, and it is answered by pressing a button, typing a file into the open-file dialog or
// choosing a folder in the folder browser. Used by tests and by qhost's scripted runs.
//
// The steps are answered in order. A step whose dialog does not appear within the time limit, or a
// dialog that nobody answers within it, fails the run: Finish() says which. An unanswered dialog is
// then cancelled; one that cannot be cancelled ends the process (exit status 3) with the message on
// stderr, so that a run never hangs in a modal loop.
//
// While a program that this process started during the watch is running, dialogs wait for it: an exchange's
// connection dialog is answered by the painting application, not by the script. The time limit does not run
// then (for a step's dialog to appear either); a separate program limit, when set, bounds such a wait.
#pragma once
#ifdef _WIN32

#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One expected dialog and its answer.
struct DialogStep {
    enum Action { ButtonPress, FileEntry, FolderChoice };
    std::string caption; // the dialog's exact caption
    std::string text;    // when not empty: text the dialog must show, to tell dialogs of one caption apart
    Action action = ButtonPress;
    int button = IDOK; // ButtonPress: the control ID to press
    std::string path;  // FileEntry: the file; FolderChoice: the folder
    // When set: runs on the watcher thread once the dialog is found, before it is answered (a test
    // can change the world at exactly that point of the run).
    std::function<void()> beforeAnswer;
};

DialogStep PressButton(const std::string& caption, int button, const std::string& text = "");
DialogStep EnterFile(const std::string& caption, const std::string& path);
DialogStep ChooseFolder(const std::string& caption, const std::string& path);

// What an answered dialog showed.
struct SeenDialog {
    std::string caption;
    std::string text;           // its static texts, one per line, in window order
    std::string fileName;       // the open-file dialog's file name box, as it was proposed
    bool ownerDisabled = false; // its owner window was disabled while it was open
};

class DialogWatcher {
  public:
    // Starts watching at once. limit: how long a step may take to appear and a dialog may stay
    // unanswered; programLimit: how long a dialog may wait for a program that this process started
    // (0: as long as the program runs).
    explicit DialogWatcher(std::vector<DialogStep> script,
                           std::chrono::milliseconds limit = std::chrono::seconds(60),
                           std::chrono::milliseconds programLimit = std::chrono::milliseconds(0));
    // Stops watching if Finish has not.
    ~DialogWatcher();
    DialogWatcher(const DialogWatcher&) = delete;
    DialogWatcher& operator=(const DialogWatcher&) = delete;

    // Stops watching. Empty when every step was answered and no dialog was left waiting; otherwise
    // what went wrong, one failure per line.
    std::string Finish();
    // Waits until every step was answered (or failed) or the limit has passed; true when all were.
    bool WaitForSteps();
    // The dialogs answered so far, in order.
    std::vector<SeenDialog> Seen();

  private:
    struct Candidate;
    void Run();
    void Poll(std::chrono::steady_clock::time_point now);
    bool CanAnswer(const Candidate& dialog, const DialogStep& step);
    void Answer(HWND dialog, const DialogStep& step);
    void Fail(const std::string& message);

    std::vector<DialogStep> script;
    std::chrono::milliseconds limit;
    std::chrono::milliseconds programLimit;
    FILETIME startedAt; // programs started since then are the action's
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    size_t nextStep = 0;
    std::vector<SeenDialog> seen;
    std::vector<std::string> failures;
    std::chrono::steady_clock::time_point lastProgress;
    // Dialogs seen in the previous poll that matched the current step (a dialog is answered only
    // once it has stayed for two polls), when each dialog was first seen unanswered, and when a
    // dialog was last answered or cancelled.
    std::vector<HWND> steady;
    std::map<HWND, std::chrono::steady_clock::time_point> waitingSince;
    std::map<HWND, std::chrono::steady_clock::time_point> programWaitSince; // while a program runs
    std::map<HWND, std::chrono::steady_clock::time_point> handledAt;
    std::map<HWND, int> cancelAttempts;
    std::thread thread;
};

#endif
