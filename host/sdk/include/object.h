// Scene objects: the pipeline's object state, geometry, shapes, helpers, lights, cameras and
// derived objects that carry modifier stacks.
#pragma once

#include "animatable.h"
#include "mesh.h"

class INode;
class Modifier;
class ModContext;
class Object;
class TriObject;

class CreateMouseCallBack {
  public:
    virtual ~CreateMouseCallBack() {}
};

// What a render-mesh request is computed for: a camera-less view that maps view points to screen.
class View : public MaxHeapOperators {
  public:
    Matrix3 worldToView;
    int projType = -1;
    float fov = 0.0f;
    float pixelSize = 1.0f;
    float screenW = 0.0f;
    float screenH = 0.0f;
    ULONG flags = 0;
    virtual ~View() {}
    virtual Point2 ViewToScreen(Point3 p) = 0;
    virtual BOOL CheckForRenderAbort() { return FALSE; }
};

class HOSTCORE_API ObjectState {
  public:
    ObjectState() {}
    explicit ObjectState(Object* o) : obj(o) {}
    Object* obj = nullptr;
};

class HOSTCORE_API BaseObject : public ReferenceTarget {
  public:
    virtual CreateMouseCallBack* GetCreateMouseCallBack() { return nullptr; }
    virtual const char* GetObjectName() { return ""; }
};

class HOSTCORE_API Object : public BaseObject {
  public:
    virtual int IsRenderable() { return 0; }
    virtual int IsSubClassOf(Class_ID classID) { return classID == ClassID(); }
    // The object as the pipeline's input: by default the object itself.
    virtual ObjectState Eval(TimeValue) { return ObjectState(this); }
    virtual int CanConvertToType(Class_ID classID) { return classID == ClassID(); }
    // A new object of the given class that the caller owns, or null.
    virtual Object* ConvertToType(TimeValue, Class_ID) { return nullptr; }
    // A copy for the pipeline to modify; null when the object cannot be copied.
    virtual Object* MakeShallowCopy() { return nullptr; }
    virtual void SetGenUVW(BOOL sw) { genUVW = sw; }
    virtual BOOL HasUVW() { return genUVW; }
    virtual Interval ChannelValidity(TimeValue, int nchan);
    void UpdateValidity(int nchan, Interval v);
    virtual void PointsWereChanged() {}

  protected:
    BOOL genUVW = FALSE;
    Interval validity[3];
};

class HOSTCORE_API GeomObject : public Object {
  public:
    SClass_ID SuperClassID() override { return GEOMOBJECT_CLASS_ID; }
    int IsRenderable() override { return renderable; }
    void SetRenderable(BOOL r) { renderable = r; }
    // The mesh to render at time t; needDelete tells whether the caller deletes it.
    virtual Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete);

  protected:
    BOOL renderable = TRUE;
};

class HOSTCORE_API TriObject : public GeomObject {
  public:
    Mesh mesh;
    Mesh& GetMesh() { return mesh; }
    Class_ID ClassID() override { return triObjectClassID; }
    void GetClassName(CStr& s) override { s = "Editable Mesh"; }
    const char* GetObjectName() override { return "Editable Mesh"; }
    Object* ConvertToType(TimeValue t, Class_ID classID) override;
    Object* MakeShallowCopy() override;
    ReferenceTarget* Clone(RemapDir& remap) override;
    Mesh* GetRenderMesh(TimeValue t, INode* inode, View& view, BOOL& needDelete) override;
    void PointsWereChanged() override { ++pointChanges; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    int pointChanges = 0;
};

HOSTCORE_API TriObject* CreateNewTriObject();

class HOSTCORE_API ShapeObject : public Object {
  public:
    SClass_ID SuperClassID() override { return SHAPE_CLASS_ID; }
};

class HOSTCORE_API HelperObject : public Object {
  public:
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
};

// Light types as GenLight::Type reports them.
#define OMNI_LIGHT 0
#define TSPOT_LIGHT 1
#define DIR_LIGHT 2
#define FSPOT_LIGHT 3
#define TDIR_LIGHT 4
// Cone shapes as LightState::shape reports them.
#define RECT_LIGHT 0
#define CIRCLE_LIGHT 1

struct LightState {
    int type = OMNI_LIGHT;
    Color color;
    float intens = 1.0f;
    float hotsize = 0.0f;
    float fallsize = 0.0f;
    float aspect = 1.0f;
    int shape = CIRCLE_LIGHT;
    BOOL on = TRUE;
};

class HOSTCORE_API LightObject : public Object {
  public:
    SClass_ID SuperClassID() override { return LIGHT_CLASS_ID; }
    virtual int EvalLightState(TimeValue t, Interval& valid, LightState* ls) = 0;
};

class HOSTCORE_API GenLight : public LightObject {
  public:
    virtual int Type() { return type; }
    void SetType(int tp) { type = tp; }
    int EvalLightState(TimeValue t, Interval& valid, LightState* ls) override;
    Class_ID ClassID() override;
    void GetClassName(CStr& s) override { s = "Light"; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    Color color = Color(1.0f, 1.0f, 1.0f);
    float intensity = 1.0f;
    float hotspot = 43.0f;
    float falloff = 45.0f;
    float aspect = 1.0f;
    int coneShape = CIRCLE_LIGHT;

  private:
    int type = OMNI_LIGHT;
};

HOSTCORE_API GenLight* NewDefaultLight(int type);

struct CameraState {
    ULONG size = sizeof(CameraState);
    BOOL isOrtho = FALSE;
    float fov = 0.785398f;
    float tdist = 160.0f;
    float nearRange = 0.0f;
    float farRange = 1000.0f;
};

class HOSTCORE_API CameraObject : public Object {
  public:
    SClass_ID SuperClassID() override { return CAMERA_CLASS_ID; }
    virtual int EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) = 0;
};

class HOSTCORE_API GenCamera : public CameraObject {
  public:
    int EvalCameraState(TimeValue t, Interval& valid, CameraState* cs) override;
    Class_ID ClassID() override;
    void GetClassName(CStr& s) override { s = "Camera"; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    float fov = 0.785398f;
    BOOL targeted = FALSE;
};

HOSTCORE_API GenCamera* NewDefaultCamera(BOOL targeted);

// An object with a modifier stack; modifier 0 is the topmost.
class HOSTCORE_API IDerivedObject : public Object {
  public:
    IDerivedObject();
    ~IDerivedObject() override;
    SClass_ID SuperClassID() override { return GEN_DERIVOB_CLASS_ID; }
    Class_ID ClassID() override { return derivObjClassID; }
    void GetClassName(CStr& s) override { s = "Derived Object"; }
    int NumModifiers();
    Modifier* GetModifier(int index);
    ModContext* GetModContext(int index);
    // Inserts at `before` (0 puts the modifier on top). Takes ownership of mod and of mc.
    void AddModifier(Modifier* mod, ModContext* mc = nullptr, int before = 0);
    void DeleteModifier(int index = 0);
    Object* GetObjRef();
    void ReferenceObject(Object* obj);
    // Stack revision: changes whenever a modifier is added or deleted.
    unsigned Revision() const;

  private:
    friend struct HostAccess;
    struct Stack;
    Stack* stack;
};

// A new derived object around obj (obj may be null); the host holds it once a node refers to it.
HOSTCORE_API IDerivedObject* CreateDerivedObject(Object* obj = nullptr);
