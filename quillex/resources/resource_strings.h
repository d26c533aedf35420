// The module's instance handle and its string resources.
#pragma once

#include "win32_types.h"

// The module's instance handle, recorded by the module entry point; null until it has run.
extern HINSTANCE moduleInstance;

// The string resource `id` of the module, or null when the module handle is not known yet or the
// string does not exist. The text lies in one buffer that every call overwrites: a caller that keeps
// a string beyond the next call copies it.
const char* LoadResourceString(int id);
