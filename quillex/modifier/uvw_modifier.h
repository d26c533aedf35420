// The UV modifier: lays texture coordinates that came back from the painting application onto map
// channel 1 of a node's mesh, each time the host evaluates the node's modifier stack. The coordinates
// live in the per-node local data of the modifier's context and are saved with the scene.
#pragma once

#include "max.h"

#include <cstddef>
#include <memory>

constexpr Class_ID UVW_MODIFIER_CLASS_ID(0x39A65B50, 0x52304CA9);

// Scene-file chunk of one local data: numFaces (4 bytes), then the uvw array (36 bytes per face).
constexpr USHORT UVW_DATA_CHUNK = 100;

// Frees coordinates that NewCoordinates allocated.
struct CoordinatesDeleter {
    void operator()(const Point3* coordinates) const;
};
using Coordinates = std::unique_ptr<Point3[], CoordinatesDeleter>;

// Room for `count` coordinates on the host's heap, left unset for a reader that fills every one of
// them (Point3's constructor would first clear each, a pass over the whole array for nothing); null
// when it cannot be allocated.
Coordinates NewCoordinates(size_t count);

// Texture coordinates for one node: three per face, entry 3*i + k being corner k of face i. Empty data
// has numFaces 0 and uvw null; otherwise uvw holds exactly 3 * numFaces entries. The array never changes
// once set and is owned jointly by this object and its clones: a clone shares it instead of copying it,
// and the last of them frees it.
class UVWLocalModData : public LocalModData {
  public:
    UVWLocalModData() = default;
    UVWLocalModData(const UVWLocalModData&) = delete;
    UVWLocalModData& operator=(const UVWLocalModData&) = delete;
    // Data with the same coordinates; empty when this data is empty.
    LocalModData* Clone() override;

    // Takes an array of 3 * faceCount coordinates, filled: the data now holds it instead of what it
    // held. A null array or a count below 1 leaves the data empty (the array is freed).
    void SetCoordinates(Coordinates coordinates, int faceCount);

    int numFaces = 0;
    const Point3* uvw = nullptr;

  private:
    std::shared_ptr<const Point3[]> owner;
};

class QuillmereExchangeUVModifier : public Modifier {
  public:
    void DeleteThis() override { delete this; }
    void GetClassName(CStr& s) override;
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return UVW_MODIFIER_CLASS_ID; }
    int NumRefs() override { return 1; }
    ReferenceTarget* Clone(RemapDir&) override { return new QuillmereExchangeUVModifier; }
    const char* GetObjectName() override;

    ULONG ChannelsUsed() override { return TOPO_CHANNEL | TEXMAP_CHANNEL; }
    // Every channel from TOPO_CHANNEL (bit 0) to bit 13, and GLOBMTL_CHANNEL.
    ULONG ChannelsChanged() override { return 0x80003FFFu; }
    void ModifyObject(TimeValue t, ModContext& mc, ObjectState* os, INode* node) override;
    BOOL DependOnTopology(ModContext&) override { return TRUE; }
    Class_ID InputType() override { return triObjectClassID; }
    IOResult SaveLocalData(ISave* isave, LocalModData* ld) override;
    IOResult LoadLocalData(ILoad* iload, LocalModData** pld) override;
};
