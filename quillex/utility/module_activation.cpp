// The module's activation context, created from its manifest resource at first use and released
// when the module unloads, and the common controls, initialised in it at first use.
#include "utility/module_activation.h"

#include "resources/resource_strings.h"

namespace {
struct ModuleContext {
    HANDLE handle;
    ModuleContext() {
        ACTCTXA request = {};
        request.cbSize = sizeof request;
        request.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
        request.hModule = moduleInstance;
        request.lpResourceName = ISOLATIONAWARE_MANIFEST_RESOURCE_ID;
        handle = CreateActCtxA(&request);
    }
    ~ModuleContext() {
        if (handle != INVALID_HANDLE_VALUE)
            ReleaseActCtx(handle);
    }
};

int commonControlsReady = 0;

// Loads comctl32 in the active context, so that the one found is the one the module's dialogs use.
void InitializeCommonControls() {
    HMODULE comctl32 = LoadLibraryA("comctl32.dll");
    if (!comctl32)
        return;
    auto initCommonControls = reinterpret_cast<void(WINAPI*)()>(
        reinterpret_cast<void*>(GetProcAddress(comctl32, "InitCommonControls")));
    if (initCommonControls)
        initCommonControls();
}
} // namespace

ModuleActivation::ModuleActivation() {
    static ModuleContext context;
    if (context.handle != INVALID_HANDLE_VALUE)
        active = ActivateActCtx(context.handle, &cookie);
    if (!commonControlsReady) {
        commonControlsReady = 1;
        InitializeCommonControls();
    }
}

ModuleActivation::~ModuleActivation() {
    if (active)
        DeactivateActCtx(0, cookie);
}
