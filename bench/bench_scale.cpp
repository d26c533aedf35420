// Exporting and importing scenes of many small nodes: every node a one-triangle mesh with a Standard
// material of its own. For n nodes and for n / 2 it prints the export, the import of a return file with
// one UV chunk per node and the import of one with one material chunk per node, the limit that applies
// to the imports at n (100 ms), and how much more than twice the time at n / 2 the time at n takes
// (1.0 for work linear in the nodes, 2.0 for quadratic).
//   bench_scale [nodes] [runs]
#include "bench_support.h"
#include "export_scenes.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/export_driver.h"
#include "quillex/import/return_import.h"
#include "quillex/materials/export_lists.h"
#include "quillex/record/exported_objects.h"

#include "plugin_classes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const double importLimit = 0.1;

void PutChunk(std::vector<unsigned char>& bytes, uint32_t id, uint64_t key,
              const std::vector<unsigned char>& payload) {
    Put(bytes, id), Put(bytes, uint32_t(0)), Put(bytes, key), Put(bytes, uint64_t(1 + payload.size()));
    bytes.push_back(0);
    bytes.insert(bytes.end(), payload.begin(), payload.end());
}

// A UV chunk for one face.
std::vector<unsigned char> UVPayload() {
    std::vector<unsigned char> payload;
    Put(payload, int32_t(1));
    for (int corner = 0; corner < 3; ++corner)
        Put(payload, Point3(0.25f * corner, 0.5f, 0.0f));
    return payload;
}

// A material chunk that changes the diffuse colour: the mask, then all fields with empty file names.
std::vector<unsigned char> MaterialPayload() {
    std::vector<unsigned char> payload;
    const float colour[3] = {0.2f, 0.4f, 0.6f};
    const auto colourChannel = [&] {
        Put(payload, colour), Put(payload, 1.0f), Put(payload, int32_t(0)), payload.push_back(0);
    };
    const auto mapChannel = [&] { Put(payload, int32_t(0)), Put(payload, 1.0f), payload.push_back(0); };
    Put(payload, uint32_t(1));
    colourChannel(), colourChannel();
    Put(payload, int32_t(0)), Put(payload, 0.5f), Put(payload, 0.5f);
    mapChannel(), mapChannel(), mapChannel(), mapChannel();
    Put(payload, int32_t(0)), payload.push_back(0);
    Put(payload, colour), Put(payload, 0.0f), Put(payload, 0.0f), Put(payload, int32_t(0)),
        payload.push_back(0);
    return payload;
}

std::vector<unsigned char> ReturnFile(const std::vector<uint64_t>& keys, uint32_t id,
                                      const std::vector<unsigned char>& payload) {
    std::vector<unsigned char> bytes;
    for (const uint64_t key : keys)
        PutChunk(bytes, id, key, payload);
    PutChunk(bytes, CHUNK_END, 0, {});
    return bytes;
}

struct Times {
    double exportTime = 1e30, uvImport = 1e30, materialImport = 1e30;
};

// Best times of `runs` exports and imports of a scene of `count` nodes.
Times Measure(int count, int runs) {
    UtilityRecord record = NewSceneRecord();
    // The UV import creates its modifiers through the host's class directory.
    RegisterPluginSceneClasses(*record.hostInterface);
    const std::vector<Point3> corners = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    for (int i = 0; i < count; ++i) {
        const std::string name = "Node" + std::to_string(i);
        AddNode(name.c_str(), NewMeshObject(corners, {{0, 1, 2}}))
            ->SetMtl(NewStandardMaterial((name + "Mtl").c_str()));
    }
    const std::string exchangePath = TempFilePath("bench_scale.bin");
    const std::string returnPath = TempFilePath("bench_scale_return.bin");
    Times best;
    for (int run = 0; run < runs; ++run) {
        const Clock::time_point start = Clock::now();
        if (!ExportScene(record, exchangePath.c_str(), nullptr, AllNodes)) {
            std::fprintf(stderr, "bench_scale: the export failed\n");
            std::exit(1);
        }
        best.exportTime = std::min(best.exportTime, Seconds(start));
    }
    std::vector<uint64_t> nodeKeys, materialKeys;
    for (const ExportEntry* entry = record.objectList; entry; entry = entry->next) {
        nodeKeys.push_back(KeyOf(entry->node));
        materialKeys.push_back(KeyOf(entry->slots->material));
    }
    const std::vector<unsigned char> uvFile = ReturnFile(nodeKeys, CHUNK_RETURN_UV, UVPayload());
    const std::vector<unsigned char> materialFile =
        ReturnFile(materialKeys, CHUNK_RETURN_MATERIAL, MaterialPayload());
    for (int run = 0; run < runs; ++run)
        for (const auto& [file, time] :
             {std::make_pair(&uvFile, &best.uvImport), std::make_pair(&materialFile, &best.materialImport)}) {
            if (!WriteFile(returnPath, *file)) {
                std::fprintf(stderr, "bench_scale: cannot write %s\n", returnPath.c_str());
                std::exit(1);
            }
            const Clock::time_point start = Clock::now();
            const int applied = ImportReturnFile(record, returnPath.c_str());
            *time = std::min(*time, Seconds(start));
            if (!applied) {
                std::fprintf(stderr, "bench_scale: the import of %s was refused\n", returnPath.c_str());
                std::exit(1);
            }
        }
    ClearExportLists(record);
    return best;
}

void Print(const char* what, double time, double half, const char* limit) {
    std::printf("  %-34s %9.2f ms   at half the nodes %8.2f ms   growth %5.2f%s\n", what, time * 1e3,
                half * 1e3, time / (2 * half), limit);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 20000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    if (count < 2) {
        std::fprintf(stderr, "bench_scale: the node count must be at least 2\n");
        return 2;
    }
    const Times half = Measure(count / 2, runs);
    const Times full = Measure(count, runs);
    char uvLimit[64], materialLimit[64];
    std::snprintf(uvLimit, sizeof uvLimit, "   limit %.0f ms ratio %5.2f", importLimit * 1e3,
                  full.uvImport / importLimit);
    std::snprintf(materialLimit, sizeof materialLimit, "   limit %.0f ms ratio %5.2f", importLimit * 1e3,
                  full.materialImport / importLimit);
    std::printf("bench_scale: %d nodes, each a one-face mesh with a material of its own, best of %d runs\n",
                count, runs);
    Print("export", full.exportTime, half.exportTime, "");
    Print("import, one UV chunk per node", full.uvImport, half.uvImport, uvLimit);
    Print("import, one material chunk per node", full.materialImport, half.materialImport, materialLimit);
    return 0;
}
