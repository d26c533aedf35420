// The material section of the exchange file: one CHUNK_MATERIAL per distinct Standard material that
// the exported nodes use, inside one CHUNK_MATERIAL_LIST.
#pragma once

#include "exchange/chunk_file.h"
#include "record/host_allocator.h"
#include "record/utility_record.h"

// Writes CHUNK_MATERIAL_LIST for the materials of the object list and of the instance list.
void WriteMaterials(UtilityRecord& record, ChunkFile& chunkFile);

// Every slot material of the object list and then of the instance list, once, in first-seen order;
// empty slots are skipped.
HostVector<StdMat2*> DistinctMaterials(const UtilityRecord& record);

// Writes one CHUNK_MATERIAL: colours, map amounts and states, shading values and texture names.
void WriteMaterial(UtilityRecord& record, ChunkFile& chunkFile, StdMat2* material);

// Writes the file name of the bitmap texture in the material's channel of the given standard map ID,
// zero-terminated; 1 when a name was written, 0 when the empty string was.
int WriteTextureReference(ChunkFile& chunkFile, StdMat2* material, int standardMapID);
