// Where the renderer looks from: the active viewport, a camera node, or a view of the whole scene.
#pragma once

#include "render_types.h"

// The world placement of a node's object, turned to look at the node's target when it has one (the
// eye or light looks down its local -z with world z up), as targeted cameras and lights do.
Matrix3 AimedObjectTM(INode* node, TimeValue t);

// The view of ip's active viewport. A camera view looks through the camera node with the camera's
// field of view. A perspective view that nobody has placed (its transform is the identity) looks at
// sceneBox, the bounds of what will be drawn, from the front, right and above.
RenderView ActiveRenderView(Interface* ip, const Box3& sceneBox);
