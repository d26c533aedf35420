// The host interface that plug-ins are handed: scene root, time, viewports, class creation,
// redraws, the main window, rollup pages and pick modes; and the utility plug-in contract.
#pragma once

#include "inode.h"

#define VIEW_LEFT 0
#define VIEW_RIGHT 1
#define VIEW_TOP 2
#define VIEW_BOTTOM 3
#define VIEW_FRONT 4
#define VIEW_BACK 5
#define VIEW_ISO_USER 6
#define VIEW_PERSP_USER 7
#define VIEW_CAMERA 8
#define VIEW_GRID 9
#define VIEW_TRACK 10

#define ROLLUP_CAT_STANDARD 4000

// A viewport as plug-ins see it. The host hands out the active one and expects it back.
class HOSTCORE_API ViewExp : public MaxHeapOperators {
  public:
    int GetViewType() { return viewType; }
    // The world-to-view transform.
    void GetAffineTM(Matrix3& tm) { tm = affineTM; }
    // World-space size of one unit of screen at point p.
    float GetScreenScaleFactor(Point3 p);
    float GetFOV() { return fov; }
    INode* GetViewCamera() { return viewType == VIEW_CAMERA ? camera : nullptr; }
    // The node that the last hit test found closest, or null.
    INode* GetClosestHit() { return closestHit; }

    int viewType = VIEW_PERSP_USER;
    Matrix3 affineTM;
    float fov = 0.785398f;
    float orthoScale = 100.0f; // screen scale of the orthographic views
    INode* camera = nullptr;
    INode* closestHit = nullptr;
};

class PickNodeCallback {
  public:
    virtual ~PickNodeCallback() {}
    virtual BOOL Filter(INode* node) = 0;
};

class PickModeCallback {
  public:
    virtual ~PickModeCallback() {}
    virtual BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) = 0;
    virtual BOOL Pick(Interface* ip, ViewExp* vpt) = 0;
    virtual BOOL PickAnimatable(Animatable*) { return TRUE; }
    virtual BOOL RightClick(Interface*, ViewExp*) { return FALSE; }
    virtual void EnterMode(Interface*) {}
    virtual void ExitMode(Interface*) {}
    virtual HCURSOR GetDefCursor(Interface*) { return nullptr; }
    virtual HCURSOR GetHitCursor(Interface*) { return nullptr; }
    virtual PickNodeCallback* GetFilter() { return nullptr; }
    virtual BOOL AllowMultiSelect() { return FALSE; }
};

class IUtil {
  public:
    virtual ~IUtil() {}
    // Closes the open utility: the host calls its EndEditParams.
    virtual void CloseUtility() = 0;
};

class UtilityObj : public MaxHeapOperators {
  public:
    virtual ~UtilityObj() {}
    virtual void BeginEditParams(Interface* ip, IUtil* iu) = 0;
    virtual void EndEditParams(Interface* ip, IUtil* iu) = 0;
    virtual void SelectionSetChanged(Interface*, IUtil*) {}
    virtual void DeleteThis() = 0;
    virtual void SetStartupParam(CStr) {}
};

class ClassDesc;

class HOSTCORE_API Interface {
  public:
    Interface();
    ~Interface();
    Interface(const Interface&) = delete;
    Interface& operator=(const Interface&) = delete;

    // Scene
    INode* GetRootNode();
    TimeValue GetTime();
    void SetTime(TimeValue t);
    Point3 GetBackGround(TimeValue t, Interval& valid);
    void SetBackGround(TimeValue t, const Point3& color);
    Point3 GetAmbient(TimeValue t, Interval& valid);
    void SetAmbient(TimeValue t, const Point3& color);
    // Deletes every node and object of the scene and starts a new, empty one.
    void ResetScene();
    // Deletes node and its children; the active viewport forgets them. The root is not deleted.
    void DeleteNode(INode* node);
    // Reference targets that belong to the scene without a node (for example a plug-in's scene
    // state object): the scene holds them and its scene file stores them.
    void AddSceneObject(ReferenceTarget* obj);
    int NumSceneObjects();
    ReferenceTarget* GetSceneObject(int i);

    // A folder of the host's: 0 the scenes folder. With ensureExists the folder is created first.
    const char* GetDir(int which, BOOL ensureExists);
    void SetDir(int which, const char* path);

    // Viewports
    ViewExp* GetActiveViewport();
    void ReleaseViewport(ViewExp* vpt);
    ViewExp& ActiveViewportSetup();
    int ViewportsHandedOut();
    int ViewportsReleased();

    // Creates an instance of a registered class (plug-in or built-in); null when none matches.
    void* CreateInstance(SClass_ID superID, Class_ID classID);
    ClassDesc* FindClass(SClass_ID superID, Class_ID classID);
    void RegisterClassDesc(ClassDesc* cd);
    int NumClasses();
    ClassDesc* GetClass(int i);

    void ForceCompleteRedraw(BOOL doDisabled = TRUE);
    int RedrawCount();

    // User interface (Windows)
    HWND GetMAXHWnd();
    void SetMAXHWnd(HWND hWnd);
    HWND AddRollupPage(HINSTANCE hInst, const char* dlgTemplate, DLGPROC dlgProc, const char* title,
                       LPARAM param = 0, DWORD flags = 0, int category = ROLLUP_CAT_STANDARD);
    void DeleteRollupPage(HWND hRollup);
    void SetPickMode(PickModeCallback* pc);
    void ClearPickMode();
    PickModeCallback* GetPickMode();
    // Hit test at a screen point of a viewport window: the node under it that the filter accepts.
    INode* PickNode(HWND hWnd, IPoint2 pt, PickNodeCallback* filter = nullptr);

    struct State;
    State* state;
};

// The host's interface, for code that is not handed one.
HOSTCORE_API Interface* GetCOREInterface();

// Custom controls
enum CustButType { CBT_PUSH, CBT_CHECK };

class ICustButton {
  public:
    virtual ~ICustButton() {}
    virtual void SetType(CustButType type) = 0;
    virtual void SetCheck(BOOL checked) = 0;
    virtual BOOL IsChecked() = 0;
    virtual void SetHighlightColor(COLORREF color) = 0;
    virtual void SetText(const char* text) = 0;
};

HOSTCORE_API ICustButton* GetICustButton(HWND hCtrl);
HOSTCORE_API void ReleaseICustButton(ICustButton* button);

class IColorManager {
  public:
    virtual ~IColorManager() {}
    virtual COLORREF GetColor(int id) = 0;
};

HOSTCORE_API IColorManager* GetColorManager();
