// What changed in a scene between two of its reports (scene_report.h): the nodes whose texture
// coordinates changed, with their modifier stacks, and the materials that changed or are new, each once
// with what changed (kind, shader, colours and values, sub-materials, maps with the bitmap files they
// now use). This is how a scripted exchange shows what it applied.
#pragma once

#include <string>
#include <vector>

#include "max.h"

// A report with the material objects in the order it lists them (SceneReport's second form).
struct ReportedScene {
    std::string report;
    std::vector<Mtl*> materials;
};

ReportedScene ReportScene(Interface* ip);

struct SceneChanges {
    int changedNodes = 0;
    int changedMaterials = 0; // new ones included
    int newMaterials = 0;
    std::string text; // one line per change, for people
};

// Materials are matched by object, not by name: two materials of one name are two. Both reports must
// be reports of SceneReport; a text that is not is reported in `text` with no change.
SceneChanges CompareScenes(const ReportedScene& before, const ReportedScene& after);
