// The host interface: scene root, time, colours, folders, the active viewport, the class
// directory and redraws. GetCOREInterface answers the most recently constructed live interface.
#include "host_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace {
// A function-local static, so the list exists on first use even from another file's static
// constructor. It holds each constructed and not yet destroyed Interface in construction order, so
// back() is the newest.
std::vector<Interface*>& LiveInterfaces() {
    static std::vector<Interface*> live;
    return live;
}

// Each scene root is a fresh node flagged through HostAccess. The constructor and ResetScene make
// one, and ResetScene and the destructor delete it.
INode* NewRootNode() {
    INode* root = new INode("Scene Root");
    HostAccess::Of(root).isRoot = true;
    return root;
}

// The scenes folder unless one was set: a folder under the temporary folder, or under the
// working folder when the system names none.
std::string DefaultScenesDir() {
    // TEMP is tried first, then TMP, then TMPDIR, and the first non-empty one wins. For example,
    // with only TMPDIR=/tmp set the result is "/tmp/qhost/scenes".
    for (const char* var : {"TEMP", "TMP", "TMPDIR"})
        if (const char* dir = std::getenv(var); dir && *dir)
            return (std::filesystem::path(dir) / "qhost" / "scenes").string();
    // The error_code overload does not throw. On failure it yields an empty path, which leaves the
    // relative "scenes".
    std::error_code ec;
    return (std::filesystem::current_path(ec) / "scenes").string();
}

// Each object got one HoldRef from AddSceneObject, so each gets exactly one DropRef here. Clearing
// the list keeps a second call from dropping anything.
void DropSceneObjects(Interface::State& s) {
    for (ReferenceTarget* obj : s.sceneObjects)
        obj->DropRef();
    s.sceneObjects.clear();
}
} // namespace

// The state exists before the root and the class directory that fill it. Registering last means
// GetCOREInterface only returns a fully built interface.
Interface::Interface() : state(new State) {
    state->root = NewRootNode();
    RegisterBuiltinClasses(*state);
    LiveInterfaces().push_back(this);
}

Interface::~Interface() {
    std::vector<Interface*>& live = LiveInterfaces();
    // Leaving the list first makes GetCOREInterface answer the previous live interface, or null,
    // while this one tears down.
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (state->releaseUi)
        state->releaseUi(this);
    // The undo history is emptied before the scene it refers to is freed. The root is deleted
    // before the scene objects lose their references.
    theHold.Reset();
    delete state->root;
    DropSceneObjects(*state);
    delete state;
}

// Null when none is live. For example, if A is built, then B, and B is destroyed, A is returned
// again.
Interface* GetCOREInterface() {
    return LiveInterfaces().empty() ? nullptr : LiveInterfaces().back();
}

INode* Interface::GetRootNode() {
    return state->root;
}
TimeValue Interface::GetTime() {
    return state->time;
}
void Interface::SetTime(TimeValue t) {
    state->time = t;
}

// The background does not vary over time: any time gives the stored colour with an unlimited
// validity.
Point3 Interface::GetBackGround(TimeValue, Interval& valid) {
    valid = FOREVER;
    return state->background;
}

void Interface::SetBackGround(TimeValue, const Point3& color) {
    state->background = color;
}

Point3 Interface::GetAmbient(TimeValue, Interval& valid) {
    valid = FOREVER;
    return state->ambient;
}

void Interface::SetAmbient(TimeValue, const Point3& color) {
    state->ambient = color;
}

// The undo steps point into the scene (hold.h): they go with it, and with a node deleted unrecorded.
void Interface::ResetScene() {
    theHold.Reset();
    delete state->root;
    state->root = NewRootNode();
    DropSceneObjects(*state);
    // Both viewport pointers referred to nodes of the old scene, so they would dangle after the
    // root is replaced.
    state->viewport.camera = nullptr;
    state->viewport.closestHit = nullptr;
}

// Null and the scene root are ignored.
void Interface::DeleteNode(INode* node) {
    if (!node || node->IsRootNode())
        return;
    // Walks up from each held node through its parents. The pointer is cleared when the deleted
    // node is that node or one of its ancestors.
    for (INode** held : {&state->viewport.camera, &state->viewport.closestHit})
        for (INode* up = *held; up; up = up->GetParentNode())
            if (up == node) {
                *held = nullptr;
                break;
            }
    theHold.Reset();
    delete node;
}

// Null and duplicates are ignored, so the list holds each object once with a single reference, and
// DropSceneObjects balances it with one DropRef.
void Interface::AddSceneObject(ReferenceTarget* obj) {
    if (!obj ||
        std::find(state->sceneObjects.begin(), state->sceneObjects.end(), obj) != state->sceneObjects.end())
        return;
    obj->HoldRef();
    state->sceneObjects.push_back(obj);
}

int Interface::NumSceneObjects() {
    return int(state->sceneObjects.size());
}

// Any index outside 0..NumSceneObjects()-1 gives null rather than reading past the list.
ReferenceTarget* Interface::GetSceneObject(int i) {
    return i >= 0 && i < NumSceneObjects() ? state->sceneObjects[i] : nullptr;
}

// Entries are (id, path) pairs searched linearly. Only folder 0 has a default. The first query
// without a SetDir stores DefaultScenesDir, so later calls answer the same string; any other
// unknown id gives null.
const char* Interface::GetDir(int which, BOOL ensureExists) {
    auto found =
        std::find_if(state->dirs.begin(), state->dirs.end(), [&](auto& e) { return e.first == which; });
    if (found == state->dirs.end()) {
        if (which != 0)
            return nullptr;
        state->dirs.emplace_back(0, DefaultScenesDir());
        found = state->dirs.end() - 1;
    }
    if (ensureExists) {
        std::error_code ec;
        // Failures to create are ignored; the path is returned whether or not the folder now
        // exists.
        std::filesystem::create_directories(found->second, ec);
    }
    // Points into the stored entry, so it changes when SetDir rewrites that folder.
    return found->second.c_str();
}

// A null path is stored as an empty string. After SetDir(0, nullptr), GetDir(0) returns "" instead
// of the default.
void Interface::SetDir(int which, const char* path) {
    auto found =
        std::find_if(state->dirs.begin(), state->dirs.end(), [&](auto& e) { return e.first == which; });
    if (found != state->dirs.end())
        found->second = path ? path : "";
    else
        state->dirs.emplace_back(which, path ? path : "");
}

// Every call hands out the same single viewport. The two counters let a caller check that each
// handout was released.
ViewExp* Interface::GetActiveViewport() {
    ++state->viewportsHandedOut;
    return &state->viewport;
}

// Counts any non-null pointer, without checking that it is the viewport handed out.
void Interface::ReleaseViewport(ViewExp* vpt) {
    if (vpt)
        ++state->viewportsReleased;
}

// Gives the same viewport as GetActiveViewport but leaves the handout count alone.
ViewExp& Interface::ActiveViewportSetup() {
    return state->viewport;
}
int Interface::ViewportsHandedOut() {
    return state->viewportsHandedOut;
}
int Interface::ViewportsReleased() {
    return state->viewportsReleased;
}

// The argument is ignored. Each call counts one redraw before the optional UI hook runs.
void Interface::ForceCompleteRedraw(BOOL) {
    ++state->redraws;
    if (state->redrawUi)
        state->redrawUi(this);
}
int Interface::RedrawCount() {
    return state->redraws;
}

// Orthographic and other view types return orthoScale unchanged.
float ViewExp::GetScreenScaleFactor(Point3 p) {
    if (viewType != VIEW_PERSP_USER && viewType != VIEW_CAMERA)
        return orthoScale;
    // The translation of the inverse of affineTM is where the view origin sits in world space.
    Point3 eye = Inverse(affineTM).GetTrans();
    Point3 d = p - eye;
    float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // This is the width of the view frustum at the point's distance, with fov in radians. For
    // example, a distance of 10 and fov = pi/2 give 2 * 10 * tan(pi/4) = 20.
    return 2.0f * distance * std::tan(fov / 2.0f);
}

// Pick modes: the mode that ends gets ExitMode, the one that starts EnterMode.
void Interface::SetPickMode(PickModeCallback* pc) {
    // Clearing first makes the old mode get ExitMode before the new one gets EnterMode. Setting
    // the same callback again exits it and re-enters it.
    ClearPickMode();
    state->pickMode = pc;
    if (pc)
        pc->EnterMode(this);
}

void Interface::ClearPickMode() {
    PickModeCallback* pc = state->pickMode;
    // Cleared before ExitMode, so GetPickMode already answers null inside ExitMode and a nested
    // ClearPickMode calls nothing.
    state->pickMode = nullptr;
    if (pc)
        pc->ExitMode(this);
}

PickModeCallback* Interface::GetPickMode() {
    return state->pickMode;
}
