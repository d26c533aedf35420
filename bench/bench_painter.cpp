// The painter's unwrap and painting of a sphere of about 180,000 faces (the size at which the former
// one-cell-per-face layout gave each face about 9 texels): texture charts and packing, then the diffuse
// texture. Prints the best time of several runs, the chart count and the texture size.
//   bench_painter [segments] [runs]
#include "painter/core/atlas_texture.h"
#include "painter/core/uv_atlas.h"

#include "sphere_mesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <cstdlib>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time: on a machine shared with other work the wall-clock time says little.
double CpuSeconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// A sphere of radius 100 with `segments` rings and 2 x `segments` meridians, poles shared.
ExchangeMesh Sphere(int segments) {
    ExchangeMesh mesh = SphereMesh(segments, 100);
    mesh.key = 1;
    mesh.name = "Sphere";
    mesh.slots = {7};
    return mesh;
}

} // namespace

int main(int argc, char** argv) {
    const int segments = argc > 1 ? std::atoi(argv[1]) : 212;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    ExchangeScene scene;
    scene.meshes.push_back(Sphere(segments));
    ExchangeMaterial clay;
    clay.key = 7, clay.name = "Clay";
    clay.diffuse[0] = 0.7f, clay.diffuse[1] = 0.5f, clay.diffuse[2] = 0.4f;
    scene.materials.push_back(clay);
    const MaterialLook look{{0.7, 0.5, 0.4}, nullptr};
    double unwrap = INFINITY, paint = INFINITY, unwrapCpu = INFINITY, paintCpu = INFINITY;
    SceneAtlas atlas;
    for (int run = 0; run < runs; ++run) {
        Clock::time_point start = Clock::now();
        std::clock_t cpu = std::clock();
        atlas = UnwrapScene(scene, AtlasOptions());
        unwrap = std::min(unwrap, Seconds(start));
        unwrapCpu = std::min(unwrapCpu, CpuSeconds(cpu));
        start = Clock::now();
        cpu = std::clock();
        const TextureImage image = PaintTexture(scene, atlas, *FindGroup(atlas, 7), look, MapKind::Diffuse,
                                                PaintedMark::Stroke, nullptr);
        paint = std::min(paint, Seconds(start));
        paintCpu = std::min(paintCpu, CpuSeconds(cpu));
    }
    const int side = FindGroup(atlas, 7)->textureSize;
    printf("sphere of %zu faces: %zu charts, texture %d x %d, %.2f texels per unit\n",
           scene.meshes[0].faces.size(), atlas.charts.size(), side, side, atlas.density);
    printf(
        "unwrap (charts and packing): %.3f s (processor %.3f s); diffuse texture: %.3f s (processor %.3f s); "
        "best of %d\n",
        unwrap, unwrapCpu, paint, paintCpu, runs);
    return 0;
}
