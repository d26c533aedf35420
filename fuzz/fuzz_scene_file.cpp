// The host's scene file loader, with the plug-in's classes registered so that the UV modifier's local
// data and the saver node are read too: a file loads whole or is refused, and a refused one leaves the
// scene as it was.
#include "hostapi.h"
#include "max.h"
#include "plugin_classes.h"

#include "memory_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("scene");
    static Interface ip;
    static const bool registered = (RegisterPluginSceneClasses(ip), true);
    (void)registered;
    ip.ResetScene();
    INode* before = new INode("Before");
    ip.GetRootNode()->AttachChild(before);
    CStr error;
    const int loaded = LoadSceneFile(&ip, file.Hold(data, size).c_str(), error);
    if (loaded != (error.Length() == 0 ? 1 : 0))
        abort();
    if (!loaded && (ip.GetRootNode()->NumberOfChildren() != 1 || ip.GetRootNode()->GetChildNode(0) != before))
        abort();
    return 0;
}
