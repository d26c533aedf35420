// The automation options of qhost (automation.h).
#include "automation.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "dialog_watcher.h"
#include "host_ui.h"
#include "scene/scene_edits.h"

namespace {

// What a user or a script does while a modal dialog is open: a scene edit, or something done to the
// host's windows. Runs on the host's thread; false with error saying what failed.
using ModalStep = std::function<bool(Interface& ip, std::string& error)>;

// Steps for the next action, run in order on the host's thread by a timer once a modal dialog is open.
struct ModalEdits {
    Interface* ip = nullptr;
    std::vector<ModalStep> edits;
    std::vector<std::string> texts; // as given, for messages
    bool ran = false;
    std::string errors;
};

struct Automation {
    std::vector<DialogStep> answers; // for the next action
    ModalEdits modalEdits;           // for the next action
    std::chrono::milliseconds limit = std::chrono::seconds(60);
    std::chrono::milliseconds programLimit{0}; // none
    std::string logPath;
};

Automation& State() {
    static Automation automation;
    return automation;
}

int Failed(const std::string& message) {
    std::fprintf(stderr, "qhost: %s\n", message.c_str());
    return 1;
}

// One line of the dialog log: caption, text and whether the owner was disabled, tab-separated, with
// the text's line breaks written as \n.
void LogDialog(const SeenDialog& dialog) {
    if (State().logPath.empty())
        return;
    std::FILE* log = std::fopen(State().logPath.c_str(), "ab");
    if (!log)
        return;
    std::string text;
    for (char c : dialog.text)
        text += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::fprintf(log, "%s\t%s\t%s\n", dialog.caption.c_str(), text.c_str(),
                 dialog.ownerDisabled ? "owner disabled" : "owner enabled");
    std::fclose(log);
}

const UINT_PTR modalEditPeriodMs = 50;

// The timer of the running action's scene edits: runs them all at the first tick that finds the main
// window disabled, that is, a modal dialog open (the timer's messages reach the dialog's loop).
void CALLBACK RunModalEdits(HWND, UINT, UINT_PTR, DWORD) {
    ModalEdits& pending = State().modalEdits;
    if (pending.ran || IsWindowEnabled(pending.ip->GetMAXHWnd()))
        return;
    pending.ran = true;
    for (size_t i = 0; i < pending.edits.size(); ++i) {
        std::string error;
        if (!pending.edits[i](*pending.ip, error))
            pending.errors += "--while-modal " + pending.texts[i] + ": " + error + "; ";
    }
    pending.ip->ForceCompleteRedraw(TRUE);
}

// Failures of the action's scene edits, or "" when they ran (or there were none); clears them.
std::string FinishModalEdits() {
    ModalEdits finished = std::move(State().modalEdits);
    State().modalEdits = ModalEdits();
    if (finished.edits.empty())
        return "";
    if (!finished.ran)
        return "--while-modal " + finished.texts[0] + ": no modal dialog was open during the action";
    return finished.errors.empty() ? "" : finished.errors.substr(0, finished.errors.size() - 2);
}

// Runs action (what returns 1 on success) while the answers given for it are watched for and its scene
// edits wait for a modal dialog; a failed action says so in failure.
template <typename Action> int RunAction(const std::string& what, Action action, const std::string& failure) {
    DialogWatcher watcher(std::move(State().answers), State().limit, State().programLimit);
    State().answers.clear();
    const UINT_PTR timer =
        State().modalEdits.edits.empty() ? 0 : SetTimer(nullptr, 0, modalEditPeriodMs, RunModalEdits);
    int done = action();
    if (timer)
        KillTimer(nullptr, timer);
    std::string edits = FinishModalEdits();
    std::string dialogs = watcher.Finish();
    for (const SeenDialog& dialog : watcher.Seen())
        LogDialog(dialog);
    if (!dialogs.empty())
        return Failed(what + ": " + dialogs.substr(0, dialogs.size() - 1));
    if (!edits.empty())
        return Failed(what + ": " + edits);
    return done ? 0 : Failed(what + ": " + failure);
}

int ShowWindowOption(HostSession& session, const char*) {
    ShowHostWindow(session.ip, TRUE);
    return 0;
}

int OpenUtilityOption(HostSession& session, const char* name) {
    if (!session.EnsurePlugins())
        return 1;
    return RunAction(
        std::string("--open-utility ") + name, [&] { return OpenUtility(session.ip, name); },
        "no public utility of that name");
}

int CloseUtilityOption(HostSession& session, const char*) {
    return RunAction(
        "--close-utility",
        [&] {
            bool open = OpenUtilityName(session.ip) != nullptr;
            CloseOpenUtility(session.ip);
            return open ? 1 : 0;
        },
        "no utility is open");
}

int PressOption(HostSession& session, const char* control) {
    return RunAction(
        std::string("--press ") + control, [&] { return PressRollupButton(session.ip, control); },
        "no visible, enabled control of that label or ID on the rollup pages");
}

int PickOption(HostSession& session, const char* node) {
    return RunAction(
        std::string("--pick ") + node, [&] { return ClickNode(session.ip, node); },
        "no hit (no such node shown, or the active mode refused it)");
}

int RightClickOption(HostSession& session, const char*) {
    return RunAction(
        "--right-click", [&] { return RightClickViewport(session.ip); }, "no pick mode was active");
}

int SelectOption(HostSession& session, const char* list) {
    std::vector<std::string> names;
    for (const char* start = list;;) {
        const char* comma = std::strchr(start, ',');
        names.emplace_back(start, comma ? comma - start : std::strlen(start));
        if (!comma)
            break;
        start = comma + 1;
    }
    std::vector<const char*> pointers;
    for (const std::string& name : names)
        pointers.push_back(name.c_str());
    return RunAction(
        std::string("--select ") + list,
        [&] { return SelectNodes(session.ip, pointers.data(), int(pointers.size())); },
        "a node was not found");
}

int SelectModeOption(HostSession& session, const char*) {
    StartSelectMode(session.ip);
    return 0;
}

// Splits "LEFT=RIGHT" at its last '='; false without one or with an empty side.
bool SplitAnswer(const char* argument, std::string& left, std::string& right) {
    const char* equals = std::strrchr(argument, '=');
    if (!equals || equals == argument || !equals[1])
        return false;
    left.assign(argument, equals - argument);
    right = equals + 1;
    return true;
}

int ButtonId(const std::string& button) {
    static const struct {
        const char* name;
        int id;
    } names[] = {{"OK", IDOK}, {"CANCEL", IDCANCEL}, {"YES", IDYES}, {"NO", IDNO}};
    for (const auto& entry : names)
        if (_stricmp(button.c_str(), entry.name) == 0)
            return entry.id;
    char* end = nullptr;
    long id = std::strtol(button.c_str(), &end, 10);
    return *end == '\0' && id > 0 && id < 0x10000 ? int(id) : -1;
}

int AnswerOption(HostSession&, const char* argument) {
    std::string dialog, button;
    if (!SplitAnswer(argument, dialog, button) || ButtonId(button) < 0)
        return Failed(std::string("--answer \"") + argument +
                      "\": expected CAPTION[|TEXT]=OK|CANCEL|YES|NO|ID");
    size_t bar = dialog.find('|');
    std::string text = bar == std::string::npos ? "" : dialog.substr(bar + 1);
    State().answers.push_back(PressButton(dialog.substr(0, bar), ButtonId(button), text));
    return 0;
}

// Queues the answer that make(caption, path) builds from "CAPTION=PATH".
int AnswerWithPath(const char* option, const char* argument,
                   DialogStep (*make)(const std::string&, const std::string&)) {
    std::string caption, path;
    if (!SplitAnswer(argument, caption, path))
        return Failed(std::string(option) + " \"" + argument + "\": expected CAPTION=PATH");
    State().answers.push_back(make(caption, path));
    return 0;
}

int AnswerFileOption(HostSession&, const char* argument) {
    return AnswerWithPath("--answer-file", argument, EnterFile);
}

int AnswerFolderOption(HostSession&, const char* argument) {
    return AnswerWithPath("--answer-folder", argument, ChooseFolder);
}

// Minimising the main window hides the windows it owns, the open modal dialog among them, and restoring
// it shows them again: Windows sends each of them WM_SHOWWINDOW (SW_PARENTCLOSING, SW_PARENTOPENING).
// Wine's ShowWindow leaves owned windows as they are, so the step hides and shows them as Windows does.
bool ShowMainWindow(Interface& ip, int command) {
    HWND main = ip.GetMAXHWnd();
    if (command == SW_MINIMIZE) {
        ShowOwnedPopups(main, FALSE);
        ShowWindow(main, command);
    } else {
        ShowWindow(main, command);
        ShowOwnedPopups(main, TRUE);
    }
    return true;
}

// The window steps of --while-modal, then the scene edits.
ModalStep ParseModalStep(const std::string& text, std::string& error) {
    if (text == "minimize")
        return [](Interface& ip, std::string&) { return ShowMainWindow(ip, SW_MINIMIZE); };
    if (text == "restore")
        return [](Interface& ip, std::string&) { return ShowMainWindow(ip, SW_RESTORE); };
    if (text == "close-utility")
        return [](Interface& ip, std::string& failure) {
            if (!OpenUtilityName(&ip)) {
                failure = "no utility is open";
                return false;
            }
            CloseOpenUtility(&ip);
            return true;
        };
    hostscene::SceneEdit edit;
    if (!hostscene::ParseSceneEdit(text, edit, error)) {
        error = "\"" + text +
                "\": expected delete:NODE, assign:NODE=MATERIAL, free:MATERIAL, minimize, restore or "
                "close-utility";
        return nullptr;
    }
    return
        [edit](Interface& ip, std::string& failure) { return hostscene::ApplySceneEdit(ip, edit, failure); };
}

int WhileModalOption(HostSession& session, const char* argument) {
    std::string error;
    ModalStep step = ParseModalStep(argument, error);
    if (!step)
        return Failed("--while-modal " + error);
    ModalEdits& pending = State().modalEdits;
    pending.ip = session.ip;
    pending.edits.push_back(std::move(step));
    pending.texts.push_back(argument);
    return 0;
}

// Reads the seconds of option into limit: more than 0, at most 3600.
int SetTimeLimit(const char* option, const char* seconds, std::chrono::milliseconds& limit) {
    char* end = nullptr;
    double value = std::strtod(seconds, &end);
    if (*end != '\0' || !(value > 0 && value <= 3600))
        return Failed(std::string(option) + " " + seconds + ": expected seconds between 0 and 3600");
    limit = std::chrono::milliseconds(static_cast<long long>(value * 1000));
    return 0;
}

int DialogTimeoutOption(HostSession&, const char* seconds) {
    return SetTimeLimit("--dialog-timeout", seconds, State().limit);
}

int ProgramTimeoutOption(HostSession&, const char* seconds) {
    return SetTimeLimit("--program-timeout", seconds, State().programLimit);
}

int DialogLogOption(HostSession&, const char* file) {
    std::FILE* log = std::fopen(file, "wb");
    if (!log)
        return Failed(std::string("--dialog-log ") + file + ": cannot write the file");
    std::fclose(log);
    State().logPath = file;
    return 0;
}

} // namespace

std::vector<CommandOption> AutomationOptions() {
    return {
        {"--show-window", OptionArgument::None, "", "show the host's main window", ShowWindowOption},
        {"--open-utility", OptionArgument::Required, "NAME",
         "open the public utility NAME in the Utilities panel", OpenUtilityOption},
        {"--close-utility", OptionArgument::None, "", "close the open utility", CloseUtilityOption},
        {"--press", OptionArgument::Required, "LABEL|ID", "press a button of the rollup pages", PressOption},
        {"--pick", OptionArgument::Required, "NODE",
         "click the node in the viewport (under a pick mode: its hit test, then its pick)", PickOption},
        {"--right-click", OptionArgument::None, "", "right-click in the viewport", RightClickOption},
        {"--select", OptionArgument::Required, "NODE[,NODE...]", "select exactly these nodes", SelectOption},
        {"--select-mode", OptionArgument::None, "", "start the Select command mode (ends a pick mode)",
         SelectModeOption},
        {"--answer", OptionArgument::Required, "CAPTION[|TEXT]=BUTTON",
         "press OK, CANCEL, YES, NO or a control ID in the next dialog of that caption (showing TEXT)",
         AnswerOption},
        {"--answer-file", OptionArgument::Required, "CAPTION=FILE",
         "type FILE into the next open-file dialog", AnswerFileOption},
        {"--answer-folder", OptionArgument::Required, "CAPTION=FOLDER",
         "choose FOLDER in the next folder browser", AnswerFolderOption},
        {"--while-modal", OptionArgument::Required,
         "delete:NODE|assign:NODE=MATERIAL|free:MATERIAL|minimize|restore|close-utility",
         "while the next action's modal dialog is open: delete a node, give it a material (the scene's of "
         "that name, or a new one), take a material off every node and material, minimise or restore the "
         "main window, or close the open utility (steps run in the order given)",
         WhileModalOption},
        {"--dialog-timeout", OptionArgument::Required, "SECONDS",
         "how long a dialog may take to appear or stay unanswered (default 60); the clock stands while "
         "a program that the host started runs (the painter that answers the connection dialog)",
         DialogTimeoutOption},
        {"--program-timeout", OptionArgument::Required, "SECONDS",
         "how long a dialog may wait for a program that the host started before it counts as "
         "unanswered (default: as long as the program runs)",
         ProgramTimeoutOption},
        {"--dialog-log", OptionArgument::Required, "FILE",
         "write caption, text and owner state of every answered dialog to FILE", DialogLogOption},
    };
}

int FinishAutomation(HostSession& session, int status) {
    CloseOpenUtility(session.ip);
    if (status == 0 && !State().answers.empty())
        return Failed("answers given after the last action: the first expects \"" +
                      State().answers[0].caption + "\"");
    if (status == 0 && !State().modalEdits.edits.empty())
        return Failed("--while-modal " + State().modalEdits.texts[0] + ": given after the last action");
    return status;
}
