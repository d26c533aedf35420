// The module's entry point and the four exports through which the host identifies the module and
// enumerates its classes.
#include <windows.h>

#include "plugin/class_descriptors.h"
#include "resources/resource.h"
#include "resources/resource_strings.h"
#include "utility/module_activation.h"

namespace {

int commonControlsReady = 0;

// Inside the module's activation context, so that the comctl32 found here is the one the module's
// dialogs use.
void InitializeCommonControls() {
    ModuleActivation activation;
    HMODULE comctl32 = LoadLibraryA("comctl32.dll");
    if (!comctl32)
        return;
    auto initCommonControls = reinterpret_cast<void(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(comctl32, "InitCommonControls")));
    if (initCommonControls)
        initCommonControls();
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    moduleInstance = instance;
    if (!commonControlsReady) {
        commonControlsReady = 1;
        InitializeCommonControls();
    }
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
