// glTF 2.0 files (.gltf with their buffers, or .glb) read through tinygltf, and their meshes as
// MeshData. Images are not decoded: the host's bitmaps use their files, and images inside the file are
// written to texture files.
#pragma once

#include <string>
#include <vector>

#include <tiny_gltf.h>

#include "mesh_data.h"

namespace hostscene {

// Reads the file into model; fails with the first property of a type the schema does not allow, or
// with tinygltf's first error.
void LoadGltfModel(const std::string& path, tinygltf::Model& model);
// The same on a file's contents already in memory; its buffers are looked for next to path.
void ParseGltfModel(const std::string& path, const std::string& contents, tinygltf::Model& model);

// The triangles of every primitive of mesh meshIndex as one mesh, channel 1 from TEXCOORD_0 (v turned
// to the host's upward direction). Each distinct material of the primitives, in order of first use,
// gets a material ID; materials[id] is its glTF material index (-1: the primitive has none).
// Primitives of points and lines add nothing. Fails naming the mesh, primitive or accessor.
MeshData GltfMesh(const tinygltf::Model& model, int meshIndex, std::vector<int>& materials);

// The file name of image imageIndex of the glTF file gltfPath, resolved against its folder. An image
// inside the file (a .glb's buffer view, a data: URI) that is a PNG, JPEG or BMP picture is written to a file
// of the temporary folder's "qhost-gltf-images" named after the glTF file, the image and a hash of its bytes;
// "" for an image of another type. Fails when that file cannot be written.
std::string GltfImageFile(const tinygltf::Model& model, int imageIndex, const std::string& gltfPath);

} // namespace hostscene
