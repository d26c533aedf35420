// Scenes read from files into the host's scene: JSON scene descriptions (docs/scene-description.md)
// and whole glTF 2.0 scenes. The nodes read are added under the scene's root node; the description's
// time, background and viewport replace the scene's. A refused file leaves the scene untouched and
// the functions return 0 with a message naming the file and the place; they throw nothing.
#pragma once

#include "max.h"

// A JSON scene description.
int ReadSceneDescription(Interface* ip, const char* path, CStr& error);
// A whole glTF 2.0 scene (.gltf or .glb): nodes and hierarchy, meshes (one object shared by all the
// nodes that use a mesh), cameras, KHR_lights_punctual lights, materials as Standard materials.
int ImportGltfScene(Interface* ip, const char* path, CStr& error);
// ImportGltfScene for .gltf and .glb files, ReadSceneDescription for every other file.
int ReadSceneInput(Interface* ip, const char* path, CStr& error);
