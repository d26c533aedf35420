// Scene nodes: the tree (a node owns its children), transforms, flags, targets, the held object
// and material, and the cached result of the node's pipeline.
#include "undo_records.h"

#include <algorithm>

namespace {
// Removes every occurrence of node and keeps the order of the rest, so a list that held it twice
// is left with none.
void Forget(std::vector<INode*>& nodes, INode* node) {
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}
} // namespace

// Drops the node's cached pipeline result. The working copy owned for it is deleted, the state is
// emptied, and evaluated is cleared so the next EvalWorldState runs the pipeline again.
void HostAccess::ClearEvaluation(INode* node) {
    INode::Data& d = *node->d;
    if (d.owned)
        d.owned->DeleteThis();
    d.owned = nullptr;
    d.state = ObjectState();
    d.evaluated = false;
}

INode::INode() : d(new Data) {}

INode::INode(const char* name) : INode() {
    SetName(name);
}

INode::~INode() {
    // Each child's destructor calls Detach, which removes that child from this list, so the loop
    // ends once every child is gone.
    while (!d->children.empty())
        delete d->children.back();
    Detach();
    SetTarget(nullptr);
    // The aiming nodes' target fields are cleared directly rather than through SetTarget, so
    // targetedBy is not changed while it is being walked.
    for (INode* n : d->targetedBy)
        HostAccess::Of(n).target = nullptr;
    HostAccess::ClearEvaluation(this);
    ReplaceHeldRef(d->object, static_cast<Object*>(nullptr));
    ReplaceHeldRef(d->material, static_cast<Mtl*>(nullptr));
    delete d;
}

const char* INode::GetName() {
    return d->name.c_str();
}
void INode::SetName(const char* name) {
    d->name = name ? name : "";
}
INode* INode::GetParentNode() {
    return d->parent;
}
int INode::NumberOfChildren() {
    return int(d->children.size());
}
INode* INode::GetChildNode(int i) {
    // Indices out of range, including negative ones, give null.
    return i >= 0 && i < NumberOfChildren() ? d->children[i] : nullptr;
}
BOOL INode::IsRootNode() {
    return d->isRoot;
}

void INode::AttachChild(INode* child) {
    // Null, the node itself and a root node cannot become children.
    if (!child || child == this || child->d->isRoot)
        return;
    // Walks from this node up to the root. If the child is on that chain, attaching it would place
    // it beneath itself.
    for (INode* up = this; up; up = up->d->parent)
        if (up == child)
            return; // would make a cycle
    // The world transform is read before reparenting and set again afterwards. The child stays
    // where it was in the world and only its local matrix changes.
    Matrix3 world = child->GetNodeTM(0);
    child->Detach();
    child->d->parent = this;
    d->children.push_back(child);
    child->SetNodeTM(0, world);
}

void INode::Detach() {
    if (!d->parent)
        return;
    // Keeps the world placement: once the node has no parent, its local matrix is its world
    // matrix.
    Matrix3 world = GetNodeTM(0);
    Forget(d->parent->d->children, this);
    d->parent = nullptr;
    d->localTM = world;
}

Matrix3 INode::GetNodeTM(TimeValue t, Interval* valid) {
    // These transforms are not animated, so any result holds for all time.
    if (valid)
        *valid = FOREVER;
    // Multiplies the local matrix by the parent's world matrix, recursively up to the root.
    return d->parent ? d->localTM * d->parent->GetNodeTM(t) : d->localTM;
}

void INode::SetNodeTM(TimeValue t, const Matrix3& tm) {
    // The inverse of GetNodeTM: with a parent, local is the world matrix times the inverse of the
    // parent's world, so GetNodeTM(t) returns tm again.
    d->localTM = d->parent ? tm * Inverse(d->parent->GetNodeTM(t)) : tm;
}

Matrix3 INode::GetObjectTM(TimeValue t, Interval* valid) {
    // The offset is applied in the node's own space, before the node transform.
    return d->objOffset * GetNodeTM(t, valid);
}
Matrix3 INode::GetObjTMAfterWSM(TimeValue t, Interval* valid) {
    return GetObjectTM(t, valid);
}
void INode::SetObjOffset(const Matrix3& offset) {
    d->objOffset = offset;
}
Matrix3 INode::GetObjOffset() {
    return d->objOffset;
}

Object* INode::GetObjectRef() {
    return d->object;
}

void INode::SetObjectRef(Object* obj) {
    HoldObjectRef(this);
    // The cache is cleared before the reference changes, so the working copy made for the old
    // pipeline does not outlive it.
    HostAccess::ClearEvaluation(this);
    ReplaceHeldRef(d->object, obj);
}

Object* INode::GetObjOrWSMRef() {
    return d->object;
}

const ObjectState& INode::EvalWorldState(TimeValue t, BOOL) {
    // The signature records each derived object's revision and every modifier's enabled flag. Any
    // stack edit or toggle therefore forces re-evaluation, even inside the cached validity
    // interval.
    std::vector<unsigned> signature = PipelineSignature(d->object);
    // Reuses the cache at the same time, or at any time inside the interval found on the last run.
    if (d->evaluated && signature == d->signature && (t == d->evalTime || d->valid.InInterval(t)))
        return d->state;
    HostAccess::ClearEvaluation(this);
    // Starts at FOREVER; EvaluatePipeline narrows it by every channel and modifier it passes
    // through.
    d->valid = FOREVER;
    d->state = EvaluatePipeline(d->object, t, this, d->owned, d->valid);
    d->evalTime = t;
    d->signature = std::move(signature);
    // An evaluation that ran out of memory gives no object; the next one tries again.
    d->evaluated = d->state.obj || !d->object;
    return d->state;
}

BOOL INode::IsGroupMember() {
    return d->groupMember;
}
BOOL INode::IsOpenGroupMember() {
    // Open only when the node is a member and the open flag is also set.
    return d->groupMember && d->groupMemberOpen;
}
BOOL INode::IsGroupHead() {
    return d->groupHead;
}
BOOL INode::IsOpenGroupHead() {
    return d->groupHead && d->groupHeadOpen;
}
void INode::SetGroupMember(BOOL b) {
    d->groupMember = b;
}
void INode::SetGroupMemberOpen(BOOL b) {
    d->groupMemberOpen = b;
}
void INode::SetGroupHead(BOOL b) {
    d->groupHead = b;
}
void INode::SetGroupHeadOpen(BOOL b) {
    d->groupHeadOpen = b;
}

int INode::IsHidden(DWORD, BOOL) {
    return d->hidden;
}
void INode::Hide(BOOL onOff) {
    d->hidden = onOff;
}
int INode::IsFrozen() {
    return d->frozen;
}
void INode::Freeze(BOOL onOff) {
    d->frozen = onOff;
}
int INode::Selected() {
    return d->selected;
}
void INode::Select(BOOL onOff) {
    d->selected = onOff;
}

BOOL INode::IsTarget() {
    return !d->targetedBy.empty();
}
INode* INode::GetTarget() {
    return d->target;
}

void INode::SetTarget(INode* target) {
    if (target == this)
        return;
    // Leaving the old target first means that setting the same target again leaves one entry in
    // its targetedBy list, not two.
    if (d->target)
        Forget(d->target->d->targetedBy, this);
    d->target = target;
    if (target)
        target->d->targetedBy.push_back(this);
}

Mtl* INode::GetMtl() {
    return d->material;
}
void INode::SetMtl(Mtl* mtl) {
    HoldHeldRef(nullptr, d->material);
    ReplaceHeldRef(d->material, mtl);
}
