// Lambert shading (lighting.h).
#include "lighting.h"

#include "render_view.h"

#include <algorithm>

namespace {

constexpr float radiansPerDegree = 3.14159265f / 180.0f;

void CollectLights(INode* node, TimeValue t, std::vector<RenderLight>& lights) {
    // Depth-first over the descendants of the node passed in; that node itself is never examined.
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        Object* obj = child->EvalWorldState(t).obj;
        LightState ls;
        Interval valid;
        // Only lights that report a state and are switched on contribute.
        if (obj && obj->SuperClassID() == LIGHT_CLASS_ID &&
            static_cast<LightObject*>(obj)->EvalLightState(t, valid, &ls) && ls.on) {
            Matrix3 tm = AimedObjectTM(child, t);
            RenderLight light;
            light.directional = ls.type == DIR_LIGHT || ls.type == TDIR_LIGHT;
            light.spot = ls.type == TSPOT_LIGHT || ls.type == FSPOT_LIGHT;
            light.position = tm.GetTrans();
            // Lights point along their negative local z axis.
            light.direction = Normalized(tm.GetRow(2) * -1.0f);
            light.color = Color(ls.color.r * ls.intens, ls.color.g * ls.intens, ls.color.b * ls.intens);
            // The hotspot is capped at the falloff, keeping cosHotspot at or above cosFalloff so
            // SpotFactor's ramp never runs backwards.
            float hotspot = std::min(ls.hotsize, ls.fallsize);
            // Sizes are full cone angles in degrees, halved to get the angle from the axis. For
            // example, a hotspot of 40 and falloff of 60 give cosines of about 0.940 and 0.866.
            light.cosHotspot = std::cos(hotspot * 0.5f * radiansPerDegree);
            light.cosFalloff = std::cos(ls.fallsize * 0.5f * radiansPerDegree);
            lights.push_back(light);
        }
        CollectLights(child, t, lights);
    }
}

// How much of a spot light reaches a point whose direction from the light is `toPoint` (unit).
float SpotFactor(const RenderLight& light, const Point3& toPoint) {
    float cosine = Dot(toPoint, light.direction);
    // When hotspot equals falloff, every cosine passes one of these two tests, so the division
    // below is never by zero.
    if (cosine >= light.cosHotspot)
        return 1.0f;
    if (cosine <= light.cosFalloff)
        return 0.0f;
    // Linear in the cosine between the two edges: with 0.940 and 0.866, a cosine of 0.903 gives
    // 0.5.
    return (cosine - light.cosFalloff) / (light.cosHotspot - light.cosFalloff);
}

} // namespace

std::vector<RenderLight> SceneLights(Interface* ip, const RenderView& view) {
    std::vector<RenderLight> lights;
    CollectLights(ip->GetRootNode(), ip->GetTime(), lights);
    // A scene without lights gets one white directional light whose direction is fixed in view
    // space, so it moves with the viewer.
    if (lights.empty()) {
        Matrix3 viewToWorld = Inverse(view.worldToView);
        RenderLight light;
        light.directional = true;
        light.direction = Normalized(viewToWorld.VectorTransform(Point3(0.4f, -0.5f, -1.0f)));
        light.color = Color(1.0f, 1.0f, 1.0f);
        lights.push_back(light);
    }
    return lights;
}

Point3 WayToLight(const RenderLight& light, const Point3& p) {
    // A directional light is the same from every point: the way to it is back along its direction.
    if (light.directional)
        return light.direction * -1.0f;
    Point3 toLight = Normalized(light.position - p);
    // The spot factor is folded into the vector's length, so LightAt needs no spot test of its
    // own.
    return light.spot ? toLight * SpotFactor(light, toLight * -1.0f) : toLight;
}

Color LightAt(const std::vector<RenderLight>& lights, const Color& ambient, const Point3* waysToLights,
              const Point3& n) {
    // waysToLights holds one entry per light, in the same order as lights. Sums are not clamped,
    // so overlapping lights can exceed 1.
    Color sum = ambient;
    for (size_t i = 0; i < lights.size(); ++i) {
        float lambert = Dot(n, waysToLights[i]);
        // Surfaces facing away from a light receive nothing from it rather than negative light.
        if (lambert > 0.0f) {
            sum.r += lights[i].color.r * lambert;
            sum.g += lights[i].color.g * lambert;
            sum.b += lights[i].color.b * lambert;
        }
    }
    return sum;
}
