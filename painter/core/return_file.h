#pragma once

#include "quillex/exchange/exchange_contract.h"

#include <cstdint>
#include <string>
#include <vector>

class ChunkFile;

// The two chunks of a return file. Each chunk's key names the node or material of the exchange file that
// it changes; its name is for people reading the file, and the chunk writer cuts it to CHUNK_STRING_LIMIT
// bytes.

// A CHUNK_RETURN_MATERIAL payload: every field always present (written in the order of
// RETURN_MATERIAL_FIELDS); the change mask says which of them the receiver applies. Fields that the mask
// does not select keep neutral values.
struct ReturnMaterial {
    uint32_t changeMask = 0;
    float diffuseColour[3] = {0, 0, 0};
    float diffuseAmount = 0;
    int32_t diffuseSwitch = 0;
    std::string diffuseFile;
    float specularColour[3] = {0, 0, 0};
    float specularAmount = 0;
    int32_t specularSwitch = 0;
    std::string specularFile;
    int32_t metalShading = 0;
    float specularLevel = 0;
    float glossiness = 0;
    int32_t bumpSwitch = 0;
    float bumpAmount = 0;
    std::string bumpFile;
    int32_t reflectionSwitch = 0;
    float reflectionAmount = 0;
    std::string reflectionFile;
    int32_t displacementSwitch = 0;
    float displacementAmount = 0;
    std::string displacementFile;
    int32_t filterSwitch = 0;
    float filterAmount = 0;
    std::string filterFile;
    int32_t opacitySwitch = 0;
    std::string opacityFile;
    float selfIllumColour[3] = {0, 0, 0};
    float selfIllumAmount = 0;
    float selfIllumMapAmount = 0;
    int32_t selfIllumSwitch = 0;
    std::string selfIllumFile;
};

// CHUNK_RETURN_UV: the face count, then u, v, w of the three corners of every face (9 floats a face).
int WriteReturnUV(ChunkFile& file, uint64_t nodeKey, const std::string& name, const std::vector<float>& uvw);

// CHUNK_RETURN_MATERIAL; refused (0, nothing written) when a file name is longer than
// CHUNK_STRING_LIMIT.
int WriteReturnMaterial(ChunkFile& file, uint64_t materialKey, const std::string& name,
                        const ReturnMaterial& material);
