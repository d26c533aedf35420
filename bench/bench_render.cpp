// Rendering a scene of one mesh of about a million triangles at 1280x720 through a perspective view
// that shows all of it, lit by a spot light and an omni light, once in a plain colour and once with a
// bitmap through channel 1. Prints the best time of several runs.
//   bench_render [faces] [runs] [WxH]
#include "export_scenes.h"
#include "host_render.h"
#include "hostapi.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

// A texture to paint with: a small render of its own, written as a PNG file.
std::string WriteTexture() {
    Interface ip;
    AddNode("Pattern", NewGridMesh(2000, false));
    std::string path = TempFilePath("bench-render-texture.png");
    RenderFrame frame;
    RenderActiveView(&ip, 256, 256, frame);
    WriteRenderPng(frame, path.c_str());
    return path;
}

void AddLight(const char* name, int type, const Matrix3& tm) {
    INode* node = AddNode(name, NewDefaultLight(type));
    node->SetNodeTM(0, tm);
}

struct Timing {
    double wall = 1e9; // seconds
    double cpu = 1e9;  // seconds of processor time: steadier than wall time on a shared machine
};

Timing Best(Interface& ip, int width, int height, int runs) {
    Timing best;
    RenderFrame frame;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        std::clock_t cpuStart = std::clock();
        RenderActiveView(&ip, width, height, frame);
        best.cpu = std::min(best.cpu, double(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        best.wall = std::min(best.wall, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void Print(const char* what, const Timing& timing) {
    std::printf("  %-16s %.3f s wall, %.3f s processor\n", what, timing.wall, timing.cpu);
}

} // namespace

int main(int argc, char** argv) {
    int faces = argc > 1 ? std::atoi(argv[1]) : 1000000;
    int runs = argc > 2 ? std::atoi(argv[2]) : 5;
    int width = 1280, height = 720;
    if (argc > 3 && !ParseFrameSize(argv[3], width, height)) {
        std::fprintf(stderr, "bench_render: expected WxH, not %s\n", argv[3]);
        return 1;
    }
    std::string texture = WriteTexture();

    Interface ip;
    INode* grid = AddNode("Grid", NewGridMesh(faces, true));
    grid->SetNodeTM(0, Translation(-500.0f, -250.0f, 0.0f));
    StdMat2* material = NewStandardMaterial("Painted");
    grid->SetMtl(material);
    AddLight("Omni", OMNI_LIGHT, Translation(0.0f, 0.0f, 300.0f));
    AddLight("Spot", FSPOT_LIGHT, Translation(100.0f, 0.0f, 400.0f));
    ViewExp& view = ip.ActiveViewportSetup();
    view.viewType = VIEW_PERSP_USER;
    view.affineTM = Translation(0.0f, 0.0f, -700.0f); // looking down at the grid from z = 700

    std::printf("%d triangles at %dx%d, best of %d runs\n",
                static_cast<TriObject*>(grid->GetObjectRef())->mesh.numFaces, width, height, runs);
    Print("diffuse colour:", Best(ip, width, height, runs));
    BitmapTex* bitmap = NewDefaultBitmapTex();
    bitmap->SetMapName(texture.c_str());
    material->SetSubTexmap(material->StdIDToChannel(ID_DI), bitmap);
    Print("diffuse bitmap:", Best(ip, width, height, runs));
    return 0;
}
