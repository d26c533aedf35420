// The glTF scene import, of text (.gltf) and binary (.glb, when the input starts like one) files: read
// into the host's scene or refused with a message, and a refused one leaves the scene as it was.
#include "host/app/scene/scene_description.h"
#include "max.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("gltf");
    static const std::string text = file.LinkWithExtension(".gltf"), binary = file.LinkWithExtension(".glb");
    static Interface ip;
    ip.ResetScene();
    file.Hold(data, size);
    const bool glb = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
    CStr error;
    const int read = ImportGltfScene(&ip, (glb ? binary : text).c_str(), error);
    if (read != (error.Length() == 0 ? 1 : 0) || (!read && ip.GetRootNode()->NumberOfChildren() != 0))
        abort();
    return 0;
}
