// qxrender: renders a scene as its active viewport sees it into a PNG file, with the host's renderer.
// SCENE is a JSON scene description, a glTF 2.0 scene, or a host scene file (.qsc) whose objects are
// of the host's own classes or the plug-in's (a scene saved after an exchange holds the plug-in's UV
// modifier). Exits 0 with the picture written, 1 when the scene cannot be read or the picture written,
// 2 for a bad command line; --help explains this on stdout.
#include "host_render.h"
#include "hostapi.h"
#include "host/app/scene/scene_description.h"
#include "tools/plugin_classes/plugin_scene_classes.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const help =
    "usage: qxrender SCENE OUT.png [--size WxH]\n"
    "\n"
    "Renders SCENE as its active viewport sees it, with the host's renderer, into the PNG file OUT.png.\n"
    "SCENE is a JSON scene description, a glTF 2.0 scene (.gltf, .glb) or a host scene file (.qsc), also\n"
    "one saved after an exchange.\n"
    "\n"
    "  --size WxH    the picture's width and height in pixels, each 1 to 16384 (default 1280x720)\n"
    "  -h, --help    print this text\n"
    "\n"
    "Exit status: 0 with the picture written; 1 when the scene cannot be read or the picture cannot be\n"
    "written; 2 for a bad command line (OUT must end in .png).\n";

bool EndsWith(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

int Usage(const std::string& message) {
    std::fprintf(stderr, "qxrender: %s\n(qxrender --help shows how to call it)\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(help, stdout);
            return 0;
        }
    int width = 1280, height = 720;
    if (argc == 5 && std::strcmp(argv[3], "--size") == 0) {
        if (!ParseFrameSize(argv[4], width, height))
            return Usage(std::string("--size ") + argv[4] + ": expected WxH, each 1 to 16384");
    } else if (argc != 3) {
        return Usage("expected SCENE OUT.png [--size WxH]");
    }
    const std::string out = argv[2];
    if (!EndsWith(out, ".png") && !EndsWith(out, ".PNG"))
        return Usage(out + ": the picture is written as PNG; give a file name ending in .png");
    Interface host;
    RegisterPluginSceneClasses(host);
    CStr error;
    int read = EndsWith(argv[1], ".qsc") ? LoadSceneFile(&host, argv[1], error)
                                         : ReadSceneInput(&host, argv[1], error);
    if (!read) {
        std::fprintf(stderr, "qxrender: cannot read the scene: %s\n", error.data());
        return 1;
    }
    RenderFrame frame;
    RenderActiveView(&host, width, height, frame);
    if (!WriteRenderPng(frame, out.c_str())) {
        std::fprintf(stderr, "qxrender: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
