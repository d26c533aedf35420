/*
 * Turns argv into a list of steps by matching each word against the joined option table, and
 * checks the whole line before any option runs. It then runs the steps in order on the one session
 * and returns the first non-zero status. PrintUsage builds its help from the same table.
 * WriteOptionOutput is the shared sink for option text.
 */
#include "command_line.h"

#include <cstdio>
#include <cstring>

namespace {

// One parsed option and its argument: a word of argv, or null when none was given.
struct Step {
    const CommandOption* option;
    const char* argument;
};

void PrintUsage(const std::vector<CommandOption>& options, std::FILE* out) {
    std::fprintf(out, "usage: qhost.exe [options], run in the order given:\n");
    for (const CommandOption& option : options) {
        std::string head = option.name;
        if (option.argument == OptionArgument::Required)
            head += std::string(" ") + option.argumentName;
        else if (option.argument == OptionArgument::Optional)
            head += std::string(" [") + option.argumentName + "]";
        // Heads are padded to 24 columns so that the help texts line up; a longer head pushes its
        // text right.
        std::fprintf(out, "  %-24s %s\n", head.c_str(), option.help);
    }
    std::fprintf(out, "An optional argument is taken when the next word does not start with \"--\".\n"
                      "  -h, --help               print this text\n"
                      "Exit status: 0 when every option succeeded; 1 when an option failed (an action, a\n"
                      "dialog not shown or not answered in time, a file not read or written, --changes\n"
                      "with nothing changed); 2 for a malformed command line, a bad --size, a --render file\n"
                      "not ending in .png, or --changes without --mark;\n"
                      "3 when a dialog that nobody answered could not be closed and the run was ended.\n"
                      "Messages go to stderr.\n");
}

} // namespace

bool HostSession::EnsurePlugins() {
    // A folder loaded by --plugins also counts, so qhost.exe's folder is loaded only when nothing
    // else was.
    if (plugins.AnyFolderLoaded())
        return true;
    std::vector<const PluginModule*> accepted;
    return plugins.LoadFolder(exeFolder, accepted, stderr);
}

int WriteOptionOutput(const char* option, const char* file, std::FILE* fallback, const std::string& text) {
    // A named file is opened in binary mode, and an fclose failure counts as a failed write. The
    // fallback stream is flushed but never closed.
    std::FILE* out = file ? std::fopen(file, "wb") : fallback;
    bool written = out && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (file) {
        if (out && std::fclose(out) != 0)
            written = false;
    } else {
        std::fflush(out);
    }
    if (written)
        return 0;
    std::fprintf(stderr, "qhost: %s: cannot write %s\n", option, file ? file : "the output");
    return 1;
}

int RunCommandLine(HostSession& session, const std::vector<CommandOption>& options, int argc, char** argv) {
    std::vector<Step> steps;
    for (int i = 1; i < argc; i++) {
        const CommandOption* option = nullptr;
        // When two options share a name, the last one in the table wins.
        for (const CommandOption& candidate : options)
            if (std::strcmp(argv[i], candidate.name) == 0)
                option = &candidate;
        // --help prints to stdout and ends the run with 0, so no option runs. An unknown word
        // before it still fails first with 2.
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            PrintUsage(options, stdout);
            return 0;
        }
        if (!option) {
            std::fprintf(stderr, "qhost: unknown option \"%s\" (--help lists the options)\n", argv[i]);
            return 2;
        }
        const char* argument = nullptr;
        // The next word is an argument only when it does not start with "--". With "--report
        // --save a", --report gets no file and writes to stdout.
        bool next = i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0;
        if (option->argument == OptionArgument::Required && !next) {
            std::fprintf(stderr, "qhost: %s needs %s\n", option->name, option->argumentName);
            return 2;
        }
        if (option->argument != OptionArgument::None && next)
            argument = argv[++i];
        steps.push_back({option, argument});
    }
    // With no options at all, the usage goes to stderr and the status is 2.
    if (steps.empty()) {
        PrintUsage(options, stderr);
        return 2;
    }
    // Steps after the first that fails are not run.
    for (const Step& step : steps)
        if (int status = step.option->run(session, step.argument))
            return status;
    return 0;
}
