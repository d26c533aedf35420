// The objects of a scene description: the "objects" table, and the objects that nodes describe inline.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "json_value.h"
#include "mesh_data.h"
#include "named_table.h"
#include "scene_build.h"

namespace tinygltf {
class Model;
}

namespace hostscene {

class ObjectReader {
  public:
    ObjectReader(SceneBuild& build, std::string folder);
    ~ObjectReader();
    // Registers the entries of the description's "objects" array (absent: none).
    void AddTable(const Value& objects);
    // A node's "object": the name of a table entry, or an inline object.
    Object* Read(const Value& v);
    // Reads the table's entries that no node used (they are checked, then released with the build).
    void ReadUnused();

  private:
    Object* ReadKind(const Value& v, bool named);
    MeshData InlineMesh(const Value& v);
    MeshData FileMesh(const Value& file, const Value& mesh);
    const tinygltf::Model& GltfFile(const std::string& path);

    SceneBuild& build;
    std::string folder;
    NamedTable<Object> table{"object"};
    // glTF files read so far, by path: several meshes may come from one file.
    std::map<std::string, std::unique_ptr<tinygltf::Model>> gltfFiles;
};

} // namespace hostscene
