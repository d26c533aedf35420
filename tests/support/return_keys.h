// Keys of a return file made for one export, carried over to another export of the same scene: the
// export's nodes and materials have other addresses each time the scene is built.
#pragma once

#include "quillex/record/utility_record.h"

#include <cstdint>
#include <functional>
#include <vector>

// The keys of the export's nodes and materials, in list order (object list, then instance list; each
// node followed by its slots' materials).
std::vector<uint64_t> ExportedKeys(const UtilityRecord& record);

// Replaces the key of every top-level chunk of a return file by map(key). The walk stops at a chunk
// whose size runs past the end of the bytes.
void MapChunkKeys(std::vector<uint8_t>& bytes, const std::function<uint64_t(uint64_t)>& map);
