// Layout of the host's scene file (described for users in docs/scene-file.md).
#pragma once

#include "max_types.h"

#include <cstdint>

namespace scenefile {
// The file starts with these 8 bytes and the format version as a 32-bit little-endian number;
// chunks follow up to the end of the file.
const char signature[8] = {'Q', 'H', 'S', 'C', 'E', 'N', 'E', '\x1a'};
const std::uint32_t formatVersion = 1;
const int headerSize = 12;
// Deeper node trees are taken for a damaged file.
const int maxNodeDepth = 512;
// Materials nested deeper than this (sub-materials of sub-materials ...) likewise.
const int maxMaterialDepth = 64;

enum : unsigned short {
    SCENE_INFO = 0x0001,     // time (i32), background (3 f32), ambient (3 f32)
    TARGET = 0x0010,         // one reference target; targets are numbered 0, 1, ... in file order
    TARGET_CLASS = 0x0011,   // super class (u32), class ID (2 u32), class name (zero-terminated)
    TARGET_NAME = 0x0012,    // the name of a material or texture (zero-terminated)
    TARGET_DATA = 0x0013,    // what the object's own Save wrote
    TARGET_REFS = 0x0014,    // count (i32), then one target number per reference (-1 none)
    TARGET_DERIVED = 0x0015, // base object (i32), then one MODIFIER chunk per modifier, top first
    MODIFIER = 0x0016,       // MODIFIER_INFO, and optionally MODIFIER_TM, MODIFIER_BOX, LOCAL_DATA
    MODIFIER_INFO = 0x0017,  // modifier target number (i32), enabled (i32)
    MODIFIER_TM = 0x0018,    // the context's transform (12 f32)
    MODIFIER_BOX = 0x0019,   // the context's box (6 f32)
    LOCAL_DATA = 0x001a,     // what the modifier's SaveLocalData wrote for the context
    NODE = 0x0030,           // NODE_NAME, NODE_STATE, then the children's NODE chunks
    NODE_NAME = 0x0031,      // zero-terminated
    NODE_STATE = 0x0032,     // local TM (12 f32), object offset (12 f32), object, material (target
                             // numbers or -1), target node (pre-order number or -1), flags (u32)
    SCENE_OBJECTS = 0x0040,  // count (i32), then target numbers
};

// A transform as 12 floats, rows x, y, z axis and translation (Matrix3 itself is not packed).
struct MatrixRecord {
    float v[12];
    static MatrixRecord Of(const Matrix3& m) {
        MatrixRecord r;
        for (int i = 0; i < 12; i++)
            r.v[i] = m[i / 3][i % 3];
        return r;
    }
    Matrix3 ToMatrix() const {
        Matrix3 m;
        for (int i = 0; i < 12; i++)
            m[i / 3][i % 3] = v[i];
        return m;
    }
};

struct BoxRecord {
    Point3 pmin, pmax;
};

struct NodeStateRecord {
    MatrixRecord localTM;
    MatrixRecord offset;
    std::int32_t object, material, target;
    std::uint32_t flags;
};
static_assert(sizeof(NodeStateRecord) == 112 && sizeof(BoxRecord) == 24, "packed file records");

enum : std::uint32_t {
    NODE_HIDDEN = 1u << 0,
    NODE_FROZEN = 1u << 1,
    NODE_SELECTED = 1u << 2,
    NODE_GROUP_HEAD = 1u << 3,
    NODE_GROUP_HEAD_OPEN = 1u << 4,
    NODE_GROUP_MEMBER = 1u << 5,
    NODE_GROUP_MEMBER_OPEN = 1u << 6,
};
} // namespace scenefile
