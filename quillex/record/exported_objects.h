// How the exchange file names the host's nodes and materials, and the index that finds them again when
// the return file names them.
#pragma once

#include "record/host_allocator.h"
#include "record/utility_record.h"

#include <cstdint>

// The key of a host node, object or material: its address. Node and material chunks carry it, and an
// object-list entry of geometry holds its object reference's.
inline UINT_PTR KeyOf(const void* object) {
    return reinterpret_cast<UINT_PTR>(object);
}

// The keys that an export wrote, each with the node or material it stands for, built once from the
// record's lists, so that every chunk of a return file finds its target in constant time. Addresses
// are compared, never followed. Building it throws std::bad_alloc when memory runs out.
class ExportedObjects {
  public:
    explicit ExportedObjects(const UtilityRecord& record);

    // The node of a CHUNK_MESH or CHUNK_INSTANCE that the export wrote with this key, or null.
    INode* Node(uint64_t key) const;
    // The object that the node of a CHUNK_MESH with this key had when the export listed it, or null.
    Object* ObjectOf(uint64_t key) const;
    // The Standard material of a CHUNK_MATERIAL that the export wrote with this key, or null.
    StdMat2* Material(uint64_t key) const;

  private:
    HostMap<uint64_t, INode*> nodes;
    HostMap<uint64_t, Object*> objects;
    HostMap<uint64_t, StdMat2*> materials;
};
