#pragma once

// Chunk ids of the exchange file (0 to 8), of the return file (9, 10) and of the end chunk that closes
// every file ChunkFile writes.
enum ChunkId : unsigned int {
    CHUNK_LIGHT = 0,
    CHUNK_CAMERA = 1,
    CHUNK_MESH = 2,
    CHUNK_MATERIAL = 3,
    CHUNK_INSTANCE = 4,
    CHUNK_MATERIAL_LIST = 5,
    CHUNK_ENVIRONMENT = 6,
    CHUNK_VIEW = 7,
    CHUNK_NULL = 8,
    CHUNK_RETURN_UV = 9,
    CHUNK_RETURN_MATERIAL = 10,
    CHUNK_END = 99999,
};
