// The glTF schema's types, checked before a file is read.
#pragma once

#include <string>

namespace hostscene {

// Fails naming the place of the first property of the document whose type the glTF 2.0 schema does not
// allow, or of a default scene that does not exist. contents: the file's bytes (path tells .glb from
// .gltf); a document that cannot be parsed is left to the glTF reader's own refusal.
void CheckGltfSchema(const std::string& path, const std::string& contents);

} // namespace hostscene
