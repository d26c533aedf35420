// What the scene holds when the return file is applied. The export's lists name nodes and materials by
// address, and the scene may have changed while the painting application worked (the host keeps
// running scripts and windows during the wait): a listed address is followed only when the scene still
// holds it. Also groups the nodes that share one object, the instances that one UV chunk applies to.
#pragma once

#include "max.h"
#include "record/host_allocator.h"

#include <span>

class SceneTargets {
  public:
    // Walks the tree below root (root included) and the materials its nodes use; throws std::bad_alloc
    // when memory runs out.
    explicit SceneTargets(INode* root);

    // Compares addresses only: node need not be alive.
    bool HoldsNode(const INode* node) const { return nodes.count(node) != 0; }
    // Whether a node of the scene uses material, directly or as a sub-material, at any depth. Compares
    // addresses only.
    bool UsesMaterial(const Mtl* material) const { return materials.count(material) != 0; }

    // A node of the scene whose object reference is object, or null (also for a null object). Compares
    // addresses only.
    INode* NodeUsing(const Object* object) const;

    // The nodes of the scene that share node's object reference, node among them; node alone when it
    // has no object or has left the scene, a span over the caller's pointer, which must outlive it.
    // Allocates nothing: the scene may already be half changed.
    std::span<INode* const> Sharing(INode* const& node) const;
    std::span<INode* const> Sharing(INode*&& node) const = delete;

  private:
    void AddMaterial(Mtl* material);

    HostSet<const INode*> nodes;
    HostSet<const Mtl*> materials;
    HostMap<Object*, HostVector<INode*>> holders;
};
