// hostcore's private state behind the public classes, and helpers shared between its sources.
// Nothing here is part of the SDK: plug-ins never see it.
#pragma once

#include "hostapi.h"

#include <memory>
#include <string>
#include <vector>

// Scene state of one node.
struct INode::Data {
    std::string name;
    INode* parent = nullptr;
    std::vector<INode*> children;
    bool isRoot = false;
    Matrix3 localTM;          // relative to the parent's node TM
    Matrix3 objOffset;        // object relative to the node
    Object* object = nullptr; // held
    Mtl* material = nullptr;  // held
    INode* target = nullptr;
    std::vector<INode*> targetedBy;
    bool groupHead = false, groupHeadOpen = false, groupMember = false, groupMemberOpen = false;
    bool hidden = false, frozen = false, selected = false;

    // The last evaluation: valid while the time lies in `valid` and the pipeline still has the
    // signature it had; `owned` is the working copy the pipeline made, if any.
    bool evaluated = false;
    TimeValue evalTime = 0;
    Interval valid;
    std::vector<unsigned> signature;
    ObjectState state;
    Object* owned = nullptr;
};

// The modifier stack of a derived object; entry 0 is the topmost modifier.
struct IDerivedObject::Stack {
    struct Entry {
        Modifier* mod;  // held
        ModContext* mc; // owned, may be null
    };
    Object* base = nullptr; // held
    std::vector<Entry> entries;
    unsigned revision = 0;
};

// State of one host interface. The user-interface layer (Windows) keeps its own state behind
// `ui` and frees it through `releaseUi` when the interface goes away.
struct Interface::State {
    INode* root = nullptr;
    TimeValue time = 0;
    Point3 background;
    Point3 ambient;
    std::vector<std::pair<int, std::string>> dirs;
    ViewExp viewport;
    int viewportsHandedOut = 0;
    int viewportsReleased = 0;
    int redraws = 0;
    std::vector<ClassDesc*> classes;
    std::vector<std::unique_ptr<ClassDesc>> builtinClasses;
    std::vector<ReferenceTarget*> sceneObjects; // held
    HWND mainWindow = nullptr;
    PickModeCallback* pickMode = nullptr;
    void* ui = nullptr;
    void (*releaseUi)(Interface*) = nullptr;
    void (*redrawUi)(Interface*) = nullptr; // draws the windows' view of the scene again
};

// Access to the private state of public classes for hostcore's own sources.
struct HostAccess {
    using Stack = IDerivedObject::Stack;
    using StackEntry = IDerivedObject::Stack::Entry;
    static INode::Data& Of(INode* node) { return *node->d; }
    static IDerivedObject::Stack& Of(IDerivedObject* obj) { return *obj->stack; }
    // Drops the node's cached pipeline result and the working copy that came with it.
    static void ClearEvaluation(INode* node);
};

// A fresh value for IDerivedObject revisions: unique across all objects, so that an evaluation
// cache never mistakes one pipeline for another.
unsigned NextPipelineRevision();

// Whether copy, assigned from original, holds all of it: a copy that could not allocate is empty.
bool MeshCopied(const Mesh& copy, const Mesh& original);

// Runs the pipeline of `obj` at t for `node`. The working copy that the host made, if any, is
// returned in `owned` (the caller deletes it); `valid` is narrowed to the result's validity. When
// memory runs out (a working copy cannot be made, or a modifier gives up and sets the state's object
// to null) the state has no object.
ObjectState EvaluatePipeline(Object* obj, TimeValue t, INode* node, Object*& owned, Interval& valid);
// What an evaluation cache compares: revisions and switches of every stack in the pipeline.
std::vector<unsigned> PipelineSignature(Object* obj);

// Adds the host's built-in classes to an interface's class directory.
void RegisterBuiltinClasses(Interface::State& state);
