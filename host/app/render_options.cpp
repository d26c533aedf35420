// --size and --render: the viewport's picture of the scene, written from scripts.
#include <cstdio>
#include <string>

#include "command_line.h"
#include "host_render.h"

namespace {

int width = 1280;
int height = 720;

int Size(HostSession&, const char* size) {
    if (!ParseFrameSize(size, width, height)) {
        std::fprintf(stderr, "qhost: --size %s: expected WxH, each 1 to 16384\n", size);
        return 2;
    }
    return 0;
}

int Render(HostSession& session, const char* file) {
    RenderFrame frame;
    RenderActiveView(session.ip, width, height, frame);
    if (!WriteRenderPng(frame, file)) {
        std::fprintf(stderr, "qhost: --render %s: cannot write the file\n", file);
        return 1;
    }
    return 0;
}

} // namespace

std::vector<CommandOption> RenderOptions() {
    return {
        {"--size", OptionArgument::Required, "WxH",
         "the size of the pictures of --render options after it (default 1280x720)", Size},
        {"--render", OptionArgument::Required, "FILE.png",
         "write the scene as the active viewport shows it to a PNG file", Render},
    };
}
