// qhost's command line: options run in the order given, each on the one host session. Option tables
// come from several files (the scene options here, automation options elsewhere); main joins them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "max.h"
#include "plugin_modules.h"

// What the options of one run share.
class HostSession {
  public:
    HostSession(Interface* ip, std::string exeFolder)
        : ip(ip), plugins(ip), exeFolder(std::move(exeFolder)) {}
    // Deletes the scene while the modules whose classes it may hold are still loaded.
    ~HostSession() { ip->ResetScene(); }
    HostSession(const HostSession&) = delete;
    HostSession& operator=(const HostSession&) = delete;

    // Loads the modules of qhost.exe's folder unless a --plugins folder was loaded; false when the
    // folder cannot be read.
    bool EnsurePlugins();

    Interface* ip;
    PluginHost plugins;
    std::string exeFolder;
};

enum class OptionArgument { None, Required, Optional };

struct CommandOption {
    const char* name; // "--scene"
    OptionArgument argument;
    const char* argumentName; // "FILE", for the usage text
    const char* help;
    // Runs the option (argument is null when an optional one is absent). Returns 0 on success,
    // otherwise the exit status, after saying what failed on stderr.
    int (*run)(HostSession& session, const char* argument);
};

// The options for plug-ins, scene files, scene descriptions and reports.
std::vector<CommandOption> HostOptions();
// --mark and --changes (change_options.cpp).
std::vector<CommandOption> ChangeOptions();
// --size, --view-camera and --render (render_options.cpp).
std::vector<CommandOption> RenderOptions();
// --undo and --redo (undo_options.cpp).
std::vector<CommandOption> UndoOptions();

// Writes the output of an option: into file (created or replaced) when the option names one,
// otherwise to fallback. Returns 0, or 1 after saying on stderr that the file could not be written.
int WriteOptionOutput(const char* option, const char* file, std::FILE* fallback, const std::string& text);

// Checks the whole command line against options, then runs the options in order; stops at the first
// that fails. Returns the exit status: 0, that of the failed option, or 2 for a malformed command line.
int RunCommandLine(HostSession& session, const std::vector<CommandOption>& options, int argc, char** argv);
