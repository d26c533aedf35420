// The JSON scene description: read into the host's scene or refused with a message, and a refused one
// leaves the scene empty as it was.
#include "host/app/scene/scene_description.h"
#include "max.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("description");
    static Interface ip;
    ip.ResetScene();
    CStr error;
    const int read = ReadSceneDescription(&ip, file.Hold(data, size).c_str(), error);
    if (read != (error.Length() == 0 ? 1 : 0) || (!read && ip.GetRootNode()->NumberOfChildren() != 0))
        abort();
    return 0;
}
