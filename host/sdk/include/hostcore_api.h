// Export/import decoration of everything hostcore offers to the host application and to plug-ins.
#pragma once

#if defined(_WIN32)
#if defined(HOSTCORE_BUILD)
#define HOSTCORE_API __declspec(dllexport)
#else
#define HOSTCORE_API __declspec(dllimport)
#endif
#else
#define HOSTCORE_API __attribute__((visibility("default")))
#endif
