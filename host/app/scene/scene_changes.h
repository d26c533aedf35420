// What changed in a scene between two of its reports (scene_report.h): the nodes whose texture
// coordinates changed, with their modifier stacks, and the materials whose maps changed, with the
// bitmap files they now use. This is how a scripted exchange shows what it applied.
#pragma once

#include <string>

struct SceneChanges {
    int changedNodes = 0;
    int changedMaterials = 0;
    std::string text; // one line per change, for people
};

// Both texts must be reports of SceneReport; a text that is not is reported in `text` with no change.
SceneChanges CompareSceneReports(const std::string& before, const std::string& after);
