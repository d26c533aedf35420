// The plug-in's scene classes, the UV modifier and the saver node, registered with a host the way the
// module's descriptors register them: for tests that play the host without loading the module (the
// native build has no module).
#pragma once

#include "max.h"

void RegisterPluginSceneClasses(Interface& ip);

// Saves the scene of `from` (which knows the plug-in's classes) to a scene file and loads that into
// `into`, which it makes know them too; false, with a test failure, when the save or the load fails.
bool ReloadScene(Interface& from, Interface& into);
