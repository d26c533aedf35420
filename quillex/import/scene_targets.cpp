/*
 * Walks the tree below root with an explicit stack and records each node's address once. It groups
 * the nodes by their object reference, and gathers every material the nodes use together with all
 * of its sub-materials. The lookups then answer from these sets by address alone.
 */
#include "scene_targets.h"

SceneTargets::SceneTargets(INode* root) {
    // Iterative: the tree may be hundreds of levels deep.
    HostVector<INode*> pending;
    if (root)
        pending.push_back(root);
    while (!pending.empty()) {
        INode* node = pending.back();
        pending.pop_back();
        // A node that was reached before is skipped, so it is never added to holders twice and its
        // children are not pushed again.
        if (!nodes.insert(node).second)
            continue;
        if (Object* object = node->GetObjectRef())
            holders[object].push_back(node);
        AddMaterial(node->GetMtl());
        // The children are pushed last first, so the first child is popped first and the walk goes
        // depth first in child order.
        for (int i = node->NumberOfChildren() - 1; i >= 0; --i)
            pending.push_back(node->GetChildNode(i));
    }
}

void SceneTargets::AddMaterial(Mtl* material) {
    HostVector<Mtl*> pending{material};
    while (!pending.empty()) {
        Mtl* next = pending.back();
        pending.pop_back();
        // A null sub-material is skipped, and so is one seen before, which also ends the walk when
        // materials refer to each other in a loop.
        if (!next || !materials.insert(next).second)
            continue;
        for (int i = 0; i < next->NumSubMtls(); ++i)
            pending.push_back(next->GetSubMtl(i));
    }
}

std::span<INode* const> SceneTargets::Sharing(INode* const& node) const {
    const auto found = holders.find(node->GetObjectRef());
    if (!node->GetObjectRef() || found == holders.end())
        return {&node, 1};
    return found->second;
}

INode* SceneTargets::NodeUsing(const Object* object) const {
    const auto found = holders.find(const_cast<Object*>(object));
    return object && found != holders.end() ? found->second.front() : nullptr;
}
