// The plug-in's scene classes, the UV modifier and the saver node, registered with a host the way the
// module's descriptors register them, for programs that read scene files without loading the module
// (qxrender, and tests in the native build, which has no module).
#pragma once

#include "max.h"

void RegisterPluginSceneClasses(Interface& ip);
