// qxexport: runs the plug-in's export on a scene description and leaves the exchange file, so that the
// file format can be checked from outside.
//   qxexport SCENE OUT.bin [--scene | --selected | --object NODE]
// SCENE is a JSON scene description or a glTF 2.0 scene. --scene ("Export Scene", the default) exports
// everything, --selected ("Export Selected") the selected geometry, --object ("Export Object") the named
// node as if it were picked; --help explains this on stdout. Exits 0 with the file written; otherwise 1
// and a message on stderr, including what the user of the plug-in would have been told.
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include "hostapi.h"
#include "host/app/scene/scene_description.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const usage = "usage: qxexport SCENE OUT.bin [--scene | --selected | --object NODE]\n";
const char* const help =
    "Runs the plug-in's export on a scene and writes the exchange file that the painting application\n"
    "would be given.\n"
    "  SCENE          a JSON scene description, or a .gltf or .glb scene\n"
    "  OUT.bin        the exchange file to write (created or replaced)\n"
    "  --scene        the whole scene, as \"Export Scene\" does (the default)\n"
    "  --selected     the selected geometry, as \"Export Selected\" does\n"
    "  --object NODE  the node NODE as if it had been picked with \"Export Object\"\n"
    "  -h, --help     print this text\n"
    "Exit status 0 when the file is written; otherwise 1, a message on stderr (with the text of the\n"
    "message box a user of the plug-in would have seen), and no file is written.\n";

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0)
            return true;
    return false;
}

INode* FindNode(INode* node, const char* name) {
    if (!node->IsRootNode() && strcmp(node->GetName(), name) == 0)
        return node;
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        if (INode* found = FindNode(node->GetChildNode(i), name))
            return found;
    return nullptr;
}

#ifdef _WIN32
// Message boxes are answered at once with OK and their texts kept: a command line has nobody to press
// the button, and may have no display to show one on. The export's calls of MessageBoxA go through this
// program's import slot for it, which is pointed at RecordMessageBox instead of user32's.
std::vector<std::string> shownTexts;

extern "C" decltype(&MessageBoxA) __imp_MessageBoxA;

int WINAPI RecordMessageBox(HWND, LPCSTR text, LPCSTR, UINT) {
    shownTexts.push_back(text ? text : "");
    return IDOK;
}

void WatchMessageBoxes() {
    DWORD protection = 0;
    if (VirtualProtect(&__imp_MessageBoxA, sizeof __imp_MessageBoxA, PAGE_READWRITE, &protection)) {
        __imp_MessageBoxA = RecordMessageBox;
        VirtualProtect(&__imp_MessageBoxA, sizeof __imp_MessageBoxA, protection, &protection);
    }
}

std::vector<std::string> ShownMessageBoxes() {
    return shownTexts;
}
#else
void WatchMessageBoxes() {
    ClearRecordedMessageBoxes();
}

std::vector<std::string> ShownMessageBoxes() {
    std::vector<std::string> texts;
    for (int i = 0; i < RecordedMessageBoxCount(); ++i)
        texts.push_back(RecordedMessageBoxText(i));
    return texts;
}
#endif

} // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) {
        fputs(usage, stdout);
        fputs(help, stdout);
        return 0;
    }
    if (argc < 3) {
        fputs(usage, stderr);
        return 1;
    }
    const char* scenePath = argv[1];
    const char* outPath = argv[2];
    NodeChoice nodes = AllNodes;
    const char* objectName = nullptr;
    if (argc == 4 && strcmp(argv[3], "--selected") == 0) {
        nodes = SelectedNodes;
    } else if (argc == 5 && strcmp(argv[3], "--object") == 0) {
        objectName = argv[4];
    } else if (argc != 3 && !(argc == 4 && strcmp(argv[3], "--scene") == 0)) {
        fputs(usage, stderr);
        return 1;
    }

    Interface host;
    CStr error;
    if (!ReadSceneInput(&host, scenePath, error)) {
        fprintf(stderr, "qxexport: cannot read the scene: %s\n", error.data());
        return 1;
    }
    INode* picked = nullptr;
    if (objectName && !(picked = FindNode(host.GetRootNode(), objectName))) {
        fprintf(stderr, "qxexport: the scene %s has no node named \"%s\"\n", scenePath, objectName);
        return 1;
    }

    UtilityRecord record;
    record.hostInterface = &host;
    record.rootNode = host.GetRootNode();
    WatchMessageBoxes();
    const int exported = ExportScene(record, outPath, picked, nodes);
    ClearExportLists(record);
    if (!exported) {
        fprintf(stderr, "qxexport: the export was refused; the user would have been told:\n");
        for (const std::string& text : ShownMessageBoxes())
            fprintf(stderr, "  %s\n", text.c_str());
        return 1;
    }
    return 0;
}
