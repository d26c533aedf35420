// Importing a return file for a mesh of about a million faces and evaluating the node once, next to
// the limit: reading the same file into new memory. The import must read the coordinates into memory
// of their own (the scene keeps them), and every first touch of a page costs a page fault, so a read
// into memory already in use would be no limit. Prints the times and their ratios to the limit with
// the goals: the import within 1.3 times the limit, the import and one evaluation within 2.3 times
// (the evaluation copies the coordinates into the new mesh of the host).
//   bench_import [faces] [runs]
#include "bench_support.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/import/return_import.h"

#include "hostapi.h"
#include "plugin_classes.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// A grid of quads, two triangles each, with at least faceCount faces.
TriObject* GridMesh(int faceCount) {
    const int columns = 1000;
    const int rows = (faceCount / 2 + columns - 1) / columns;
    TriObject* tri = CreateNewTriObject();
    Mesh& mesh = tri->mesh;
    mesh.setNumVerts((rows + 1) * (columns + 1));
    mesh.setNumFaces(2 * rows * columns);
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c)
            mesh.setVert(r * (columns + 1) + c, Point3(float(c), float(r), 0.0f));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const DWORD a = DWORD(r * (columns + 1) + c), b = a + 1, d = a + DWORD(columns) + 1, e = d + 1;
            mesh.faces[2 * (r * columns + c)].setVerts(a, b, e);
            mesh.faces[2 * (r * columns + c) + 1].setVerts(a, e, d);
        }
    return tri;
}

// A return file with one UV chunk for the node: three coordinates per face.
std::vector<unsigned char> ReturnFile(uint64_t key, int faceCount) {
    std::vector<unsigned char> bytes;
    const uint64_t size = 1 + 4 + uint64_t(faceCount) * 36;
    Put(bytes, uint32_t(CHUNK_RETURN_UV)), Put(bytes, uint32_t(0)), Put(bytes, key), Put(bytes, size);
    bytes.push_back(0);
    Put(bytes, int32_t(faceCount));
    for (int i = 0; i < 3 * faceCount; ++i)
        Put(bytes, Point3(float(i % 1024) / 1024.0f, float(i / 1024 % 1024) / 1024.0f, 0.0f));
    Put(bytes, uint32_t(CHUNK_END)), Put(bytes, uint32_t(0)), Put(bytes, uint64_t(0)),
        Put(bytes, uint64_t(1));
    bytes.push_back(0);
    return bytes;
}

// Reads the whole file into new memory, as the import must; false when it cannot.
bool ReadIntoNewMemory(const char* path, size_t size, std::unique_ptr<unsigned char[]>& into) {
    into.reset(new unsigned char[size]);
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const bool read = std::fread(into.get(), 1, size, file) == size;
    return std::fclose(file) == 0 && read;
}

// The node evaluates to the coordinates of the file.
bool Applied(INode* node, const std::vector<unsigned char>& file, int faceCount) {
    const ObjectState& state = node->EvalWorldState(0);
    if (!state.obj || !state.obj->IsSubClassOf(triObjectClassID))
        return false;
    const Mesh& mesh = static_cast<TriObject*>(state.obj)->mesh;
    const size_t coordinateBytes = size_t(faceCount) * 36;
    return mesh.numTVerts == 3 * faceCount && mesh.numFaces == faceCount &&
           std::memcmp(mesh.tVerts, file.data() + 24 + 1 + 4, coordinateBytes) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const int requested = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    if (requested < 2) {
        std::fprintf(stderr, "bench_import: the face count must be at least 2\n");
        return 2;
    }

    Interface ip;
    RegisterPluginSceneClasses(ip);
    TriObject* tri = GridMesh(requested);
    const int faceCount = tri->mesh.numFaces;
    auto* node = new INode("grid");
    node->SetObjectRef(tri);
    ip.GetRootNode()->AttachChild(node);
    ExportEntry entry{node, reinterpret_cast<UINT_PTR>(tri), nullptr, nullptr};
    UtilityRecord record;
    record.hostInterface = &ip;
    record.objectList = record.objectListTail = &entry;

    const std::vector<unsigned char> file =
        ReturnFile(uint64_t(reinterpret_cast<uintptr_t>(node)), faceCount);
    const std::string path = (std::filesystem::temp_directory_path() / "quillex_bench_import.qmx").string();
    double limit = 1e30, import = 1e30, evaluate = 1e30;
    for (int run = 0; run < runs; ++run) {
        if (!WriteFile(path, file)) {
            std::fprintf(stderr, "bench_import: cannot write %s\n", path.c_str());
            return 1;
        }
        std::unique_ptr<unsigned char[]> read;
        Clock::time_point start = Clock::now();
        const bool wasRead = ReadIntoNewMemory(path.c_str(), file.size(), read);
        limit = std::min(limit, Seconds(start));
        if (!wasRead || std::memcmp(read.get(), file.data(), file.size()) != 0) {
            std::fprintf(stderr, "bench_import: cannot read %s back\n", path.c_str());
            return 1;
        }
        read.reset();

        start = Clock::now();
        ImportReturnFile(record, path.c_str());
        import = std::min(import, Seconds(start));

        start = Clock::now();
        node->EvalWorldState(0);
        evaluate = std::min(evaluate, Seconds(start));
    }
    if (!Applied(node, file, faceCount)) {
        std::fprintf(stderr, "bench_import: the node does not evaluate to the file's coordinates\n");
        return 1;
    }

    std::printf("bench_import: %d faces, return file of %zu bytes, best of %d runs\n", faceCount, file.size(),
                runs);
    std::printf("  limit: reading the file into new memory  %9.3f ms\n", limit * 1e3);
    std::printf("  import (read, apply, delete)             %9.3f ms  ratio %6.2f  goal 1.3\n", import * 1e3,
                import / limit);
    std::printf("  evaluate the node once                   %9.3f ms  ratio %6.2f\n", evaluate * 1e3,
                evaluate / limit);
    std::printf("  import and evaluate                      %9.3f ms  ratio %6.2f  goal 2.3\n",
                (import + evaluate) * 1e3, (import + evaluate) / limit);
    return 0;
}
