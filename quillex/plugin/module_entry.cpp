// The module's entry point and the four exports through which the host identifies the module and
// enumerates its classes.
#include <windows.h>

#include "plugin/class_descriptors.h"
#include "resources/resource.h"
#include "resources/resource_strings.h"

// Records the module's handle, and nothing else: it runs under the loader lock, where loading another
// library is not safe. The common controls are initialised the first time the module shows a dialog or
// its panel (ModuleActivation).
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    moduleInstance = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) const char* LibDescription() {
    return LoadResourceString(IDS_LIB_DESCRIPTION);
}

extern "C" __declspec(dllexport) int LibNumberClasses() {
    return 3;
}

extern "C" __declspec(dllexport) ClassDesc* LibClassDesc(int i) {
    switch (i) {
    case 0:
        return GetQuillmereExchangeDesc();
    case 1:
        return GetSaverNodeDesc();
    case 2:
        return GetUVModifierDesc();
    default:
        return nullptr;
    }
}

extern "C" __declspec(dllexport) ULONG LibVersion() {
    return VERSION_3DSMAX;
}
