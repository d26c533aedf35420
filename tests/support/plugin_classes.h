// The plug-in's scene classes, the UV modifier and the saver node, registered with a host the way the
// module's descriptors register them: for tests that play the host without loading the module (the
// native build has no module).
#pragma once

#include "max.h"

void RegisterPluginSceneClasses(Interface& ip);
