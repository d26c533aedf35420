// The options for plug-ins, scene files, scene descriptions and reports.
#include <cstdio>

#include "command_line.h"
#include "hostapi.h"
#include "scene/scene_description.h"
#include "scene/scene_report.h"

namespace {

int Failed(const char* message) {
    // Returns 1 so that an option can return its result directly.
    std::fprintf(stderr, "qhost: %s\n", message);
    return 1;
}

int LoadPlugins(HostSession& session, const char* folder) {
    std::vector<const PluginModule*> accepted;
    // LoadFolder reports its own problems on stderr; false becomes status 1.
    return session.plugins.LoadFolder(folder, accepted, stderr) ? 0 : 1;
}

int ListClasses(HostSession& session, const char* folder) {
    std::vector<const PluginModule*> modules;
    // With a folder, only that folder's modules are listed, after loading them. Without one, every
    // accepted module is listed, and qhost.exe's folder is loaded first when no folder has been.
    if (folder) {
        if (!session.plugins.LoadFolder(folder, modules, stderr))
            return 1;
    } else {
        if (!session.EnsurePlugins())
            return 1;
        modules = session.plugins.Accepted();
    }
    PrintClassList(modules, stdout);
    return 0;
}

int ReadScene(HostSession& session, const char* file) {
    CStr error;
    // Unlike --load, reading a description loads no plug-ins first. On failure, error holds the
    // message.
    return ReadSceneInput(session.ip, file, error) ? 0 : Failed(error);
}

int LoadScene(HostSession& session, const char* file) {
    // A scene file may hold objects of plug-in classes.
    if (!session.EnsurePlugins())
        return 1;
    CStr error;
    return LoadSceneFile(session.ip, file, error) ? 0 : Failed(error);
}

int SaveScene(HostSession& session, const char* file) {
    // Saving loads no plug-ins first.
    CStr error;
    return SaveSceneFile(session.ip, file, error) ? 0 : Failed(error);
}

int Report(HostSession& session, const char* file) {
    // Without a file the report goes to stdout, apart from the messages on stderr.
    return WriteOptionOutput("--report", file, stdout, SceneReport(session.ip));
}

} // namespace

std::vector<CommandOption> HostOptions() {
    // The usage text lists the options in this order, and on a shared name the last entry in the
    // joined table is the one that runs.
    return {
        {"--plugins", OptionArgument::Required, "DIR",
         "load the plug-in modules (*.dlu) of DIR (default: qhost.exe's folder, when a plug-in is needed)",
         LoadPlugins},
        {"--list-classes", OptionArgument::Optional, "DIR",
         "list the modules of DIR (or of every loaded folder) and their classes", ListClasses},
        {"--scene", OptionArgument::Required, "FILE",
         "add the scene of a JSON scene description, or of a .gltf or .glb file", ReadScene},
        {"--load", OptionArgument::Required, "FILE", "load a host scene file", LoadScene},
        {"--save", OptionArgument::Required, "FILE", "save the scene as a host scene file", SaveScene},
        {"--report", OptionArgument::Optional, "FILE",
         "write the evaluated scene as JSON to FILE, or to stdout", Report},
    };
}
