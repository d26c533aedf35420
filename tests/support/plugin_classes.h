// Scene files with the plug-in's scene classes (RegisterPluginSceneClasses), for tests that play the
// host without loading the module.
#pragma once

#include "max.h"
#include "tools/plugin_classes/plugin_scene_classes.h"

// Saves the scene of `from` (which knows the plug-in's classes) to a scene file and loads that into
// `into`, which it makes know them too; false, with a test failure, when the save or the load fails.
bool ReloadScene(Interface& from, Interface& into);
