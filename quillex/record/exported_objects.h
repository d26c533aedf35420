// How the exchange file names the host's nodes and materials, and the lookups that find them again
// when the return file names them.
#pragma once

#include "record/utility_record.h"

#include <cstdint>

// The key of a host node, object or material: its address. Node and material chunks carry it, and an
// object-list entry of geometry holds its object reference's.
inline UINT_PTR KeyOf(const void* object) {
    return reinterpret_cast<UINT_PTR>(object);
}

// The node of a CHUNK_MESH or CHUNK_INSTANCE that the export wrote with this key, or null. The address
// is not followed.
INode* ExportedNode(const UtilityRecord& record, uint64_t key);

// The Standard material of a CHUNK_MATERIAL that the export wrote with this key, or null. The address
// is not followed.
StdMat2* ExportedMaterial(const UtilityRecord& record, uint64_t key);
