// Runs the module's dialogs, common dialogs and panel inside the module's own activation context, the
// one its manifest resource describes. Without such a resource the calls run in the caller's context.
// The first activation also initialises the common controls, so that the module's entry point need not.
#pragma once

#include <windows.h>

class ModuleActivation {
  public:
    ModuleActivation();
    ~ModuleActivation();
    ModuleActivation(const ModuleActivation&) = delete;
    ModuleActivation& operator=(const ModuleActivation&) = delete;

  private:
    ULONG_PTR cookie = 0;
    BOOL active = FALSE;
};
