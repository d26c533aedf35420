#include "scene_build.h"

namespace hostscene {

SceneBuild::SceneBuild() : staging(new INode("")) {}

SceneBuild::~SceneBuild() {
    // Nodes first: they drop what they hold, so the last release below deletes unused objects.
    delete staging;
    for (ReferenceTarget* target : kept)
        target->DropRef();
}

INode* SceneBuild::NewNode(const char* name, INode* parent) {
    INode* node = new INode(name);
    (parent ? parent : staging)->AttachChild(node);
    return node;
}

void SceneBuild::Commit(Interface* ip) {
    INode* root = ip->GetRootNode();
    while (staging->NumberOfChildren() > 0)
        root->AttachChild(staging->GetChildNode(0));
}

} // namespace hostscene
