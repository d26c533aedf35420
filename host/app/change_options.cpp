// --mark and --changes: what a scripted run (an exchange, say) changed in the scene.
#include <cstdio>

#include "command_line.h"
#include "scene/scene_changes.h"

namespace {

ReportedScene marked; // the report taken by --mark

int Mark(HostSession& session, const char*) {
    marked = ReportScene(session.ip);
    return 0;
}

// The list goes to stderr unless a file is named, so that it never mixes with a report on stdout.
int Changes(HostSession& session, const char* file) {
    if (marked.report.empty()) {
        std::fprintf(stderr, "qhost: --changes needs a --mark before it\n");
        return 2;
    }
    SceneChanges changes = CompareScenes(marked, ReportScene(session.ip));
    std::string text = changes.text + std::to_string(changes.changedNodes) +
                       " node(s) with new coordinates, " + std::to_string(changes.changedMaterials) +
                       " material(s) changed, " + std::to_string(changes.newMaterials) + " of them new\n";
    if (int status = WriteOptionOutput("--changes", file, stderr, text))
        return status;
    if (changes.changedNodes + changes.changedMaterials == 0) {
        std::fprintf(stderr, "qhost: nothing changed in the scene since --mark\n");
        return 1;
    }
    return 0;
}

} // namespace

std::vector<CommandOption> ChangeOptions() {
    return {
        {"--mark", OptionArgument::None, "", "remember the scene as it is now, for --changes", Mark},
        {"--changes", OptionArgument::Optional, "FILE",
         "write the nodes with new texture coordinates and the materials that changed or are new since "
         "--mark, each once with what changed, to FILE, or to stderr; fails when nothing changed",
         Changes},
    };
}
