// Scene nodes: the tree, transforms, group and display state, object and material references.
#pragma once

#include "object.h"

class Mtl;

class HOSTCORE_API INode : public ReferenceTarget {
  public:
    INode();
    explicit INode(const char* name);
    ~INode() override;
    INode(const INode&) = delete;
    INode& operator=(const INode&) = delete;
    SClass_ID SuperClassID() override { return 0x00000001; }
    void GetClassName(CStr& s) override { s = "Node"; }

    // Name and tree
    const char* GetName();
    void SetName(const char* name);
    INode* GetParentNode();
    int NumberOfChildren();
    INode* GetChildNode(int i);
    // Appends child as the last child of this node (taking it from its old parent); the node tree
    // owns its nodes: a node deletes its children.
    void AttachChild(INode* child);
    void Detach();
    BOOL IsRootNode();

    // Transforms: node TM in world space, object offset relative to the node.
    Matrix3 GetNodeTM(TimeValue t, Interval* valid = nullptr);
    void SetNodeTM(TimeValue t, const Matrix3& tm);
    Matrix3 GetObjectTM(TimeValue t, Interval* valid = nullptr);
    Matrix3 GetObjTMAfterWSM(TimeValue t, Interval* valid = nullptr);
    void SetObjOffset(const Matrix3& offset);
    Matrix3 GetObjOffset();

    // Object reference and evaluation
    Object* GetObjectRef();
    void SetObjectRef(Object* obj);
    Object* GetObjOrWSMRef();
    // Runs the pipeline at t: the base object, then the modifiers from the bottom up. The state
    // stays valid until the node is evaluated again or its pipeline changes. When memory runs out the
    // state has no object, and the next call evaluates again.
    const ObjectState& EvalWorldState(TimeValue t, BOOL evalHidden = TRUE);

    // Groups
    BOOL IsGroupMember();
    BOOL IsOpenGroupMember();
    BOOL IsGroupHead();
    BOOL IsOpenGroupHead();
    void SetGroupMember(BOOL b);
    void SetGroupMemberOpen(BOOL b);
    void SetGroupHead(BOOL b);
    void SetGroupHeadOpen(BOOL b);

    // Display state
    int IsHidden(DWORD hflags = 0, BOOL forRenderer = FALSE);
    void Hide(BOOL onOff);
    int IsFrozen();
    void Freeze(BOOL onOff);
    int Selected();
    void Select(BOOL onOff);

    // Targets: a node points at its target; the target node knows it is one.
    BOOL IsTarget();
    INode* GetTarget();
    void SetTarget(INode* target);

    // Material
    Mtl* GetMtl();
    void SetMtl(Mtl* mtl);

  private:
    friend struct HostAccess;
    struct Data;
    Data* d;
};
