// qxrender: renders a scene as its active viewport sees it into a PNG file, with the host's renderer.
//   qxrender SCENE OUT.png [--size WxH]
// SCENE is a JSON scene description, a glTF 2.0 scene, or a host scene file (.qsc) whose objects are
// of the host's own classes. The default size is 1280x720. Exits 0 with the picture written,
// otherwise 1 and a message on stderr.
#include "host_render.h"
#include "hostapi.h"
#include "host/app/scene/scene_description.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

const char* const usage = "usage: qxrender SCENE OUT.png [--size WxH]\n";

bool IsSceneFile(const std::string& path) {
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".qsc") == 0;
}

} // namespace

int main(int argc, char** argv) {
    int width = 1280, height = 720;
    if (argc == 5 && std::strcmp(argv[3], "--size") == 0) {
        if (!ParseFrameSize(argv[4], width, height)) {
            std::fprintf(stderr, "qxrender: --size %s: expected WxH, each 1 to 16384\n", argv[4]);
            return 1;
        }
    } else if (argc != 3) {
        std::fputs(usage, stderr);
        return 1;
    }
    Interface host;
    CStr error;
    int read =
        IsSceneFile(argv[1]) ? LoadSceneFile(&host, argv[1], error) : ReadSceneInput(&host, argv[1], error);
    if (!read) {
        std::fprintf(stderr, "qxrender: cannot read the scene: %s\n", error.data());
        return 1;
    }
    RenderFrame frame;
    RenderActiveView(&host, width, height, frame);
    if (!WriteRenderPng(frame, argv[2])) {
        std::fprintf(stderr, "qxrender: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
