// Lights and cameras: the host's general light with its five types, and free or targeted cameras.
#include "object.h"

namespace {
// Indexed by light type 0 to 4 in this order.
const ULONG lightClassByType[] = {OMNI_LIGHT_CLASS_ID, SPOT_LIGHT_CLASS_ID, DIR_LIGHT_CLASS_ID,
                                  FSPOT_LIGHT_CLASS_ID, TDIR_LIGHT_CLASS_ID};
} // namespace

Class_ID GenLight::ClassID() {
    // Any type outside 0..4 reports the omni class instead of indexing past the table.
    return Class_ID(type >= 0 && type < 5 ? lightClassByType[type] : OMNI_LIGHT_CLASS_ID, 0);
}

// Time and validity are ignored: the light's stored values are copied as they are, it is always
// reported on, and the result is always 1.
int GenLight::EvalLightState(TimeValue, Interval&, LightState* ls) {
    ls->type = type;
    ls->color = color;
    ls->intens = intensity;
    ls->hotsize = hotspot;
    ls->fallsize = falloff;
    ls->aspect = aspect;
    ls->shape = coneShape;
    ls->on = TRUE;
    return 1;
}

GenLight* NewDefaultLight(int type) {
    GenLight* light = new GenLight;
    if (light)
        light->SetType(type);
    return light;
}

Class_ID GenCamera::ClassID() {
    return Class_ID(targeted ? LOOKAT_CAM_CLASS_ID : SIMPLE_CAM_CLASS_ID, 0);
}

// Only the projection flag and the field of view are filled in; the camera is never orthographic.
int GenCamera::EvalCameraState(TimeValue, Interval&, CameraState* cs) {
    cs->isOrtho = FALSE;
    cs->fov = fov;
    return 1;
}

GenCamera* NewDefaultCamera(BOOL targeted) {
    GenCamera* camera = new GenCamera;
    if (camera)
        camera->targeted = targeted;
    return camera;
}
