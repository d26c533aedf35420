// The evaluated scene as JSON, for scripts and tests: nodes in depth-first order with their flags,
// objects, modifier stacks and meshes, then materials, lights, cameras and the active viewport.
// Keys keep a fixed order and numbers are rounded to six significant digits, so the text is stable.
#pragma once

#include <string>
#include <vector>

#include "max.h"

std::string SceneReport(Interface* ip);
// The same, and the material objects in the order the report's "materials" lists them, so that
// materials of one name can be told apart.
std::string SceneReport(Interface* ip, std::vector<Mtl*>& materials);
