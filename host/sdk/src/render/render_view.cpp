// The renderer's view (render_view.h).
#include "render_view.h"

namespace {

// The placement of an eye at `eye` looking at `target`, world z up (y when looking straight along z).
Matrix3 LookAt(const Point3& eye, const Point3& target) {
    // z points from the target back to the eye, so the eye looks down -z as view space expects.
    Point3 z = Normalized(eye - target);
    Point3 x = Cross(Point3(0.0f, 0.0f, 1.0f), z);
    // When the eye looks straight along world z, the cross product with z is near zero; y then
    // serves as up.
    if (Length(x) < 1e-6f)
        x = Cross(Point3(0.0f, 1.0f, 0.0f), z);
    x = Normalized(x);
    // The rows are x, y and z axes and the eye as translation; Cross(z, x) is already unit length
    // because z and x are unit and perpendicular.
    return Matrix3(x, Cross(z, x), z, eye);
}

RenderView ViewOfWholeScene(float fov, const Box3& sceneBox) {
    RenderView view;
    view.fov = fov;
    Box3 box =
        sceneBox.IsEmpty() ? Box3(Point3(-50.0f, -50.0f, -50.0f), Point3(50.0f, 50.0f, 50.0f)) : sceneBox;
    Point3 center = box.Center();
    float radius = Length(box.pmax - box.pmin) * 0.5f;
    // A box that is a single point has zero radius; 1 keeps the distance above zero.
    if (radius <= 0.0f)
        radius = 1.0f;
    // Far enough that the bounding sphere fits across the narrower (vertical) side of a 4:3 frame.
    float distance = radius / std::sin(fov * 0.375f) * 1.05f;
    // fov * 0.375 is half of three quarters of the horizontal angle; with fov 0.785 and radius 10,
    // the distance is 10 / sin(0.294) * 1.05, about 36.
    Point3 eye = center + Normalized(Point3(1.0f, -1.6f, 1.0f)) * distance;
    // LookAt gives the eye's placement in the world; its inverse maps the world into view space.
    view.worldToView = Inverse(LookAt(eye, center));
    return view;
}

} // namespace

Matrix3 AimedObjectTM(INode* node, TimeValue t) {
    Matrix3 tm = node->GetObjectTM(t);
    INode* target = node->GetTarget();
    if (!target)
        return tm;
    Point3 goal = target->GetNodeTM(t).GetTrans();
    // A target at the object's own position gives no way to aim, so the plain transform is kept.
    if (Length(goal - tm.GetTrans()) < 1e-6f)
        return tm;
    return LookAt(tm.GetTrans(), goal);
}

RenderView ActiveRenderView(Interface* ip, const Box3& sceneBox) {
    ViewExp* viewport = ip->GetActiveViewport();
    RenderView view;
    int type = viewport->GetViewType();
    viewport->GetAffineTM(view.worldToView);
    view.fov = viewport->GetFOV();
    view.orthoWidth = viewport->orthoScale;
    INode* camera = viewport->GetViewCamera();
    // Everything needed is copied out before the viewport is released.
    ip->ReleaseViewport(viewport);

    if (type == VIEW_CAMERA && camera) {
        const ObjectState& state = camera->EvalWorldState(ip->GetTime());
        // The camera's field of view is used only when the node evaluates to a camera; otherwise
        // the viewport's stays.
        if (state.obj && state.obj->SuperClassID() == CAMERA_CLASS_ID) {
            CameraState cs;
            Interval valid;
            static_cast<CameraObject*>(state.obj)->EvalCameraState(ip->GetTime(), valid, &cs);
            view.fov = cs.fov;
        }
        // Returning here keeps perspective at its default of true.
        view.worldToView = Inverse(AimedObjectTM(camera, ip->GetTime()));
        return view;
    }
    view.perspective = type == VIEW_PERSP_USER || type == VIEW_CAMERA;
    // An unplaced perspective view would look from the origin, so the whole scene is framed
    // instead.
    if (view.perspective && view.worldToView.IsIdentity())
        return ViewOfWholeScene(view.fov, sceneBox);
    return view;
}
