// The module's activation context, created from its manifest resource at first use and released
// when the module unloads.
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
} // namespace

ModuleActivation::ModuleActivation() {
    static ModuleContext context;
    if (context.handle != INVALID_HANDLE_VALUE)
        active = ActivateActCtx(context.handle, &cookie);
}

ModuleActivation::~ModuleActivation() {
    if (active)
        DeactivateActCtx(0, cookie);
}
