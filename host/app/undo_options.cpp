// --undo and --redo: the Edit menu of the host's window, chosen as a user does (host_ui.h).
#include <cstdio>
#include <string>

#include "command_line.h"
#include "host_ui.h"

namespace {

struct EditItem {
    const char* item;   // of the Edit menu
    const char* option; // without its dashes
    const char* done;
    const char* (Hold::*step)(); // the step the item takes
};

const EditItem undoItem{"Undo", "undo", "undone", &Hold::UndoName};
const EditItem redoItem{"Redo", "redo", "redone", &Hold::RedoName};

// Chooses the item and says on stderr which step it took.
int Choose(HostSession& session, const EditItem& edit) {
    const char* name = (theHold.*edit.step)();
    const std::string step = name ? name : "";
    if (!ChooseEditMenuItem(session.ip, edit.item)) {
        std::fprintf(stderr, "qhost: --%s: there is no step to %s\n", edit.option, edit.option);
        return 1;
    }
    std::fprintf(stderr, "qhost: %s \"%s\"\n", edit.done, step.c_str());
    return 0;
}

int UndoOption(HostSession& session, const char*) {
    return Choose(session, undoItem);
}

int RedoOption(HostSession& session, const char*) {
    return Choose(session, redoItem);
}

} // namespace

std::vector<CommandOption> UndoOptions() {
    return {
        {"--undo", OptionArgument::None, "",
         "choose Edit > Undo: take back the newest step of the host's undo (an exchange's import is one "
         "step, \"Quillmere 3D Exchange\"); fails when there is none",
         UndoOption},
        {"--redo", OptionArgument::None, "",
         "choose Edit > Redo: make the step last undone again; fails when there is none", RedoOption},
    };
}
