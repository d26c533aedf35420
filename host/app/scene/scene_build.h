// A scene being read: nodes grow under a detached root and objects and materials are held here
// until the whole input has been read. Commit hands the nodes to the host's scene; a build that is
// destroyed without Commit releases everything it made, so a refused input leaves the scene as it was.
#pragma once

#include <vector>

#include "max.h"

namespace hostscene {

// Node trees deeper than this are refused, as the host's scene files refuse them.
constexpr int MaxNodeDepth = 512;
// Materials nested deeper than this (sub-materials of sub-materials ...) are refused likewise.
constexpr int MaxMaterialDepth = 64;

class SceneBuild {
  public:
    SceneBuild();
    ~SceneBuild();
    SceneBuild(const SceneBuild&) = delete;
    SceneBuild& operator=(const SceneBuild&) = delete;

    // A new node, the last child of parent (null: a top-level node of the scene being built).
    INode* NewNode(const char* name, INode* parent);
    // Holds target until the build ends (a null target is returned as it is).
    template <class T> T* Keep(T* target) {
        if (target) {
            target->HoldRef();
            kept.push_back(target);
        }
        return target;
    }
    // Moves the top-level nodes under the scene's root node, in their order.
    void Commit(Interface* ip);

  private:
    INode* staging;
    std::vector<ReferenceTarget*> kept;
};

} // namespace hostscene
