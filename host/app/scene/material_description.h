// The materials of a scene description: the "materials" table and the materials nodes refer to.
#pragma once

#include <string>

#include "json_value.h"
#include "named_table.h"
#include "scene_build.h"

namespace hostscene {

class MaterialReader {
  public:
    MaterialReader(SceneBuild& build, std::string folder) : build(build), folder(std::move(folder)) {}
    // Registers the entries of the description's "materials" array (absent: none).
    void AddTable(const Value& materials);
    // The material that the string `ref` names.
    Mtl* Named(const Value& ref);
    // Reads the table's entries that no node used (they are checked, then released with the build).
    void ReadUnused();

  private:
    Mtl* Read(const Value& v);
    // A sub-material: a name, an inline material, or null for an empty slot.
    Mtl* ReadSub(const Value& v);
    void ReadStandard(StdMat2* mtl, const Value& v);
    void ReadMap(StdMat2* mtl, int stdID, const Value& v);
    void ReadSubs(Mtl* mtl, const Value& subs);

    SceneBuild& build;
    std::string folder;
    NamedTable<Mtl> table{"material"};
    int depth = 0; // materials being read, one inside the other
};

} // namespace hostscene
