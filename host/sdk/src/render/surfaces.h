// What the faces of a node are painted with, from its material.
#pragma once

#include "render_types.h"

// The surfaces of one node by material ID. A Standard material gives its diffuse colour and its
// diffuse bitmap when that map is on; a Multi/Sub-Object material gives sub-material (ID modulo the
// number of slots); a Double Sided or Blend material its first part; anything else, an empty slot
// or no material a plain grey.
class NodeSurfaces {
  public:
    NodeSurfaces(Mtl* material, TimeValue t, TextureCache& textures);
    const Surface& ForMaterialId(int matId) const;

  private:
    std::vector<Surface> bySlot; // one entry, or one per sub-material of a Multi/Sub-Object
};
