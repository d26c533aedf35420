// The OBJ reader: any text gives a mesh whose every index lies within its arrays, or a refusal.
#include "host/app/scene/mesh_data.h"
#include "host/app/scene/read_error.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("obj");
    static const std::string path = file.LinkWithExtension(".obj");
    file.Hold(data, size);
    try {
        const hostscene::MeshData mesh = hostscene::ReadObjMesh(path);
        if (!mesh.mapFaces.empty() && mesh.mapFaces.size() != mesh.faces.size())
            abort();
        for (const hostscene::MeshFace& face : mesh.faces)
            for (DWORD v : face.v)
                if (v >= mesh.verts.size())
                    abort();
        for (const auto& face : mesh.mapFaces)
            for (DWORD t : face)
                if (t >= mesh.mapVerts.size())
                    abort();
    } catch (const hostscene::ReadError&) {
    }
    return 0;
}
