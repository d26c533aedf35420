// Exporting a scene with one mesh of about a million faces, once with channel-1 texture coordinates
// and once without (spherical fallback), next to the limit: writing the same number of bytes to a file
// with a single write call. Prints the best time of several runs, the ratio to the limit and the goal
// for it: 1.3 with channel 1, 2 for the spherical fallback, which computes its coordinates.
//   bench_export [faces] [runs] [channel1|spherical]
#include "bench_support.h"
#include "export_scenes.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

// Best time of `runs` calls of `work`, each writing a new file (truncating an old one of the same size
// costs about as much again on some file systems).
template <class Work> double Best(int runs, const std::string& path, Work work) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        std::filesystem::remove(path);
        const Clock::time_point start = Clock::now();
        work();
        best = std::min(best, Seconds(start));
    }
    return best;
}

void Measure(const char* label, int faces, bool uvs, int runs, double goal) {
    UtilityRecord record = NewSceneRecord();
    AddNode("Grid", NewGridMesh(faces, uvs))->SetMtl(NewStandardMaterial("GridMtl"));
    const std::string path = TempFilePath("bench_export.bin");
    const std::string limitPath = TempFilePath("bench_export_limit.bin");
    if (!ExportScene(record, path.c_str(), nullptr, AllNodes)) { // also evaluates the node once
        fprintf(stderr, "the export failed\n");
        exit(1);
    }
    const size_t bytes = static_cast<size_t>(std::filesystem::file_size(path));
    const std::vector<char> buffer(bytes, 'x');

    const double exportTime = Best(runs, path, [&] {
        if (!ExportScene(record, path.c_str(), nullptr, AllNodes))
            exit(1);
    });
    const double limit = Best(runs, limitPath, [&] {
        FILE* file = fopen(limitPath.c_str(), "wb");
        if (!file || fwrite(buffer.data(), 1, bytes, file) != bytes || fclose(file) != 0)
            exit(1);
    });
    printf("%-28s %8d faces %10zu bytes   export %8.2f ms   limit %8.2f ms   ratio %5.2f  goal %.1f\n", label,
           record.objectList ? HostRenderMesh(record.objectList->node).numFaces : 0, bytes, exportTime * 1e3,
           limit * 1e3, exportTime / limit, goal);
    ClearExportLists(record);
    std::filesystem::remove(path);
    std::filesystem::remove(limitPath);
}

} // namespace

int main(int argc, char** argv) {
    const int faces = argc > 1 ? atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? atoi(argv[2]) : 5;
    const char* only = argc > 3 ? argv[3] : "";
    if (strcmp(only, "spherical") != 0)
        Measure("channel 1 coordinates", faces, true, runs, 1.3);
    if (strcmp(only, "channel1") != 0)
        Measure("spherical fallback", faces, false, runs, 2.0);
    return 0;
}
