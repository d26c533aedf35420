// qhost's automation: options that drive the host's windows as a user would (open a utility, press
// a button of its rollup page, click or right-click in the viewport, select nodes) and answer the
// modal dialogs that open on the way, from a watcher thread (dialog_watcher.h).
//
// Answers are given before the action that opens their dialogs; each action runs with the answers
// given since the previous one. A dialog expected but not shown, or shown and left unanswered, within
// the time limit fails the run with a message that names it.
#pragma once

#include <vector>

#include "command_line.h"

std::vector<CommandOption> AutomationOptions();

// Ends the automation of a run whose options ended with status: closes the open utility while its
// module is still loaded and reports answers that no action used. Returns the run's exit status.
int FinishAutomation(HostSession& session, int status);
