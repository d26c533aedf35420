// The evaluated scene as JSON, for scripts and tests: nodes in depth-first order with their flags,
// objects, modifier stacks and meshes, then materials, lights, cameras and the active viewport.
// Keys keep a fixed order and numbers are rounded to six significant digits, so the text is stable.
#pragma once

#include <string>

#include "max.h"

std::string SceneReport(Interface* ip);
