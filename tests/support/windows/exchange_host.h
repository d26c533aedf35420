// The real quillex.dlu in a test program: a host interface with its windows, the module loaded from
// the programs' folder and its classes registered, as qhost.exe does; the painter's options for the
// programs that the plug-in starts; work folders for exchange files.
#pragma once

#include "host/app/dialog_watcher.h"
#include "hostapi.h"
#include "host_ui.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// The folder of the test program, which holds quillex.dlu, qmpaint.exe and qhost.exe (no trailing
// backslash).
std::string ProgramFolder();
// A new, empty folder C:\quillex-tests\<name> (inside the Wine prefix).
std::string FreshFolder(const std::string& name);
bool PathExists(const std::string& path);

// What one driven action did.
struct Outcome {
    int result = 0;               // what the action returned
    std::string failures;         // the watcher's report: empty when every dialog went as scripted
    std::vector<SeenDialog> seen; // the dialogs answered, in order
};

class ExchangeHost {
  public:
    // The module is loaded once per program and stays loaded; every host registers its classes.
    ExchangeHost();
    // Closes the open utility and empties the scene while the module is loaded.
    ~ExchangeHost();
    ExchangeHost(const ExchangeHost&) = delete;
    ExchangeHost& operator=(const ExchangeHost&) = delete;

    // A box node (a renderable geometric object) under the scene root, beside the nodes before it.
    INode* AddBox(const char* name);
    // A node of the scene root with object.
    INode* AddNode(const char* name, Object* object);

    // Runs action while a watcher answers the dialogs of steps.
    Outcome Drive(std::vector<DialogStep> steps, const std::function<int()>& action,
                  std::chrono::milliseconds limit = std::chrono::seconds(60));

    // The UV modifiers of the plug-in on node's stack.
    int ReturnedModifiers(INode* node);

    Interface ip;
};

// The painter's options for the programs this process starts (QMPAINT_* environment variables), with
// its log in folder\painter.log. Cleared when it ends.
class PainterScript {
  public:
    PainterScript(const std::string& folder, const std::string& mode, int delayMs = 0);
    ~PainterScript();
    PainterScript(const PainterScript&) = delete;
    PainterScript& operator=(const PainterScript&) = delete;

    // The log's lines that begin with prefix, without it, in order (the painter may still be writing:
    // waits up to a few seconds for at least `atLeast` of them).
    std::vector<std::string> Lines(const std::string& prefix, size_t atLeast = 0) const;

    std::string logPath;
};
