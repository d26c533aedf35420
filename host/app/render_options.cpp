// --size, --view-camera and --render: the viewport's picture of the scene, written from scripts.
#include <cstdio>
#include <cstring>
#include <string>

#include "command_line.h"
#include "host_render.h"

namespace {

// Shared by Size and Render: each --render uses the size set by the last --size before it, or
// 1280x720 when there is none.
int width = 1280;
int height = 720;

int Size(HostSession&, const char* size) {
    if (!ParseFrameSize(size, width, height)) {
        std::fprintf(stderr, "qhost: --size %s: expected WxH, each 1 to 16384\n", size);
        // 2 marks a malformed argument; 1 marks a request that the scene or the file system cannot
        // meet.
        return 2;
    }
    return 0;
}

// Searches depth-first with children in order, so the first node in that order whose name matches
// exactly wins; the root itself is never compared.
INode* FindNode(INode* node, const char* name) {
    if (!node->IsRootNode() && std::strcmp(node->GetName(), name) == 0)
        return node;
    for (int i = 0; i < node->NumberOfChildren(); ++i)
        if (INode* found = FindNode(node->GetChildNode(i), name))
            return found;
    return nullptr;
}

// The active viewport becomes the view through a camera node (scene files keep no viewport).
int ViewCamera(HostSession& session, const char* name) {
    INode* node = FindNode(session.ip->GetRootNode(), name);
    // The object is evaluated at the current time, so a node whose pipeline yields a camera
    // counts; a node of that name holding anything else gets the same message as a missing one.
    Object* obj = node ? node->EvalWorldState(session.ip->GetTime()).obj : nullptr;
    if (!obj || obj->SuperClassID() != CAMERA_CLASS_ID) {
        std::fprintf(stderr, "qhost: --view-camera %s: the scene has no camera node of that name\n", name);
        return 1;
    }
    ViewExp& view = session.ip->ActiveViewportSetup();
    view.viewType = VIEW_CAMERA;
    view.camera = node;
    return 0;
}

int Render(HostSession& session, const char* file) {
    const size_t length = std::strlen(file);
    // Case-insensitive: "shot.PNG" is accepted.
    if (length < 4 || _stricmp(file + length - 4, ".png") != 0) {
        std::fprintf(stderr,
                     "qhost: --render %s: the picture is written as PNG; give a file name ending in .png\n",
                     file);
        return 2;
    }
    RenderFrame frame;
    RenderActiveView(session.ip, width, height, frame);
    if (!WriteRenderPng(frame, file)) {
        std::fprintf(stderr, "qhost: --render %s: cannot write the file\n", file);
        return 1;
    }
    return 0;
}

} // namespace

// Each entry names the option, marks its argument as required, and gives the help text and the
// handler that is called with that argument.
std::vector<CommandOption> RenderOptions() {
    return {
        {"--size", OptionArgument::Required, "WxH",
         "the size of the pictures of --render options after it (default 1280x720)", Size},
        {"--view-camera", OptionArgument::Required, "NODE",
         "make the active viewport the view through the camera NODE", ViewCamera},
        {"--render", OptionArgument::Required, "FILE.png",
         "write the scene as the active viewport shows it to a PNG file", Render},
    };
}
