// Edits that a script makes to the host's scene while a plug-in waits in a modal dialog (qhost's
// --while-modal): delete a node, give a node another material, free a material.
#pragma once

#include <string>

#include "max.h"

namespace hostscene {

struct SceneEdit {
    enum class Kind { DeleteNode, AssignMaterial, FreeMaterial } kind;
    std::string node;     // DeleteNode, AssignMaterial
    std::string material; // AssignMaterial, FreeMaterial
};

// "delete:NODE", "assign:NODE=MATERIAL" or "free:MATERIAL". False with error saying what is expected.
bool ParseSceneEdit(const std::string& text, SceneEdit& edit, std::string& error);

// Runs the edit on the scene of ip:
// - DeleteNode deletes the first node of that name (depth first) and its children.
// - AssignMaterial gives the node the material of that name that the scene uses (as a node's material
//   or a sub-material), or a new Standard material of that name when none does.
// - FreeMaterial takes the material of that name off every node and out of every material that holds
//   it, so that it is freed when nothing else holds it.
// False with error naming what was not found.
bool ApplySceneEdit(Interface& ip, const SceneEdit& edit, std::string& error);

} // namespace hostscene
