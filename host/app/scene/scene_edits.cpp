/*
 * Finds nodes and materials by name and applies edits parsed from text of the form
 * "verb:arguments". SceneNodes walks the node tree depth first from the root, and NodeNamed and
 * MaterialNamed return the first match in that walk's order. SceneMaterials gathers the nodes'
 * materials and all their sub-materials, each only once. Every edit repeats these walks, so it
 * always sees the scene as it is when the edit runs.
 */
#include "scene_edits.h"

#include <algorithm>
#include <vector>

namespace hostscene {

namespace {

// The scene's nodes below the root, depth first.
std::vector<INode*> SceneNodes(Interface& ip) {
    std::vector<INode*> nodes;
    std::vector<INode*> pending{ip.GetRootNode()};
    while (!pending.empty()) {
        INode* node = pending.back();
        pending.pop_back();
        if (node != ip.GetRootNode())
            nodes.push_back(node);
        // Children are pushed in reverse so that child 0 is popped first: with children A and B, B
        // is pushed, then A, and A is visited first.
        for (int i = node->NumberOfChildren() - 1; i >= 0; --i)
            pending.push_back(node->GetChildNode(i));
    }
    return nodes;
}

INode* NodeNamed(Interface& ip, const std::string& name) {
    for (INode* node : SceneNodes(ip))
        if (name == node->GetName())
            return node;
    return nullptr;
}

// Every material the scene's nodes use, their sub-materials included, each once.
std::vector<Mtl*> SceneMaterials(Interface& ip) {
    std::vector<Mtl*> materials;
    std::vector<Mtl*> pending;
    for (INode* node : SceneNodes(ip))
        pending.push_back(node->GetMtl());
    while (!pending.empty()) {
        Mtl* material = pending.back();
        pending.pop_back();
        // Null slots are skipped. Pointer duplicates are skipped too, so a material used by
        // several nodes or parents is listed once and shared sub-materials cannot loop.
        if (!material || std::find(materials.begin(), materials.end(), material) != materials.end())
            continue;
        materials.push_back(material);
        for (int i = 0; i < material->NumSubMtls(); ++i)
            pending.push_back(material->GetSubMtl(i));
    }
    return materials;
}

Mtl* MaterialNamed(Interface& ip, const std::string& name) {
    for (Mtl* material : SceneMaterials(ip))
        if (name == material->GetName().data())
            return material;
    return nullptr;
}

bool NotFound(const char* what, const std::string& name, std::string& error) {
    error = std::string("no ") + what + " named \"" + name + "\" in the scene";
    return false;
}

bool AssignMaterial(Interface& ip, const SceneEdit& edit, std::string& error) {
    INode* node = NodeNamed(ip, edit.node);
    if (!node)
        return NotFound("node", edit.node, error);
    Mtl* material = MaterialNamed(ip, edit.material);
    if (!material) {
        // When no material in use has the name, a new Standard material is made and given that
        // name.
        material = NewDefaultStdMat();
        if (!material) {
            error = "no memory for a new material";
            return false;
        }
        material->SetName(edit.material.c_str());
    }
    node->SetMtl(material);
    return true;
}

bool FreeMaterial(Interface& ip, const SceneEdit& edit, std::string& error) {
    Mtl* material = MaterialNamed(ip, edit.material);
    if (!material)
        return NotFound("material", edit.material, error);
    // Held here until every holder has let it go, so that no material of the list is freed before the
    // walk is over.
    material->HoldRef();
    // Sub-material slots are cleared first, then node materials; both walks run while the
    // reference taken above keeps the material alive.
    for (Mtl* holder : SceneMaterials(ip))
        for (int i = 0; i < holder->NumSubMtls(); ++i)
            if (holder->GetSubMtl(i) == material)
                holder->SetSubMtl(i, nullptr);
    for (INode* node : SceneNodes(ip))
        if (node->GetMtl() == material)
            node->SetMtl(nullptr);
    // Releasing this reference frees the material if nothing else still holds it.
    material->DropRef();
    return true;
}

} // namespace

bool ParseSceneEdit(const std::string& text, SceneEdit& edit, std::string& error) {
    // Only the first colon splits verb from arguments, so a name after it may itself contain
    // colons.
    const size_t colon = text.find(':');
    const std::string verb = text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    const size_t equals = rest.find('=');
    if (verb == "delete" && !rest.empty()) {
        edit = {SceneEdit::Kind::DeleteNode, rest, ""};
        return true;
    }
    // The first '=' splits the arguments, and both sides must be non-empty. "assign:Box01=Red"
    // gives node Box01 and material Red, "assign:Box01=" is refused, and "assign:a=b=c" gives
    // material "b=c".
    if (verb == "assign" && equals != std::string::npos && equals > 0 && equals + 1 < rest.size()) {
        edit = {SceneEdit::Kind::AssignMaterial, rest.substr(0, equals), rest.substr(equals + 1)};
        return true;
    }
    if (verb == "free" && !rest.empty()) {
        edit = {SceneEdit::Kind::FreeMaterial, "", rest};
        return true;
    }
    error = "\"" + text + "\": expected delete:NODE, assign:NODE=MATERIAL or free:MATERIAL";
    return false;
}

bool ApplySceneEdit(Interface& ip, const SceneEdit& edit, std::string& error) {
    switch (edit.kind) {
    case SceneEdit::Kind::DeleteNode:
        if (INode* node = NodeNamed(ip, edit.node)) {
            ip.DeleteNode(node);
            return true;
        }
        return NotFound("node", edit.node, error);
    case SceneEdit::Kind::AssignMaterial:
        return AssignMaterial(ip, edit, error);
    case SceneEdit::Kind::FreeMaterial:
        return FreeMaterial(ip, edit, error);
    }
    // Reached only for a kind outside the three handled above.
    return false;
}

} // namespace hostscene
