// Lambert shading from the scene's lights.
#pragma once

#include "render_types.h"

// The lights of the scene (every node whose object evaluates to a light that is on). When the scene
// has none, one default light shines from behind the viewer's left shoulder, as seen from view.
std::vector<RenderLight> SceneLights(Interface* ip, const RenderView& view);

// The way from p to the light (unit), scaled by how much of the light reaches p: spot lights fade
// from the hotspot cone to nothing at the falloff cone.
Point3 WayToLight(const RenderLight& light, const Point3& p);

// The light falling on a surface point with unit normal n, given the point's ways to each light: the
// ambient colour plus, for each light, its colour times the cosine between n and the way to it.
Color LightAt(const std::vector<RenderLight>& lights, const Color& ambient, const Point3* waysToLights,
              const Point3& n);
