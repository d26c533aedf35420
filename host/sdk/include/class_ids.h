// Super class identifiers, built-in class identifiers, pipeline channels and I/O results.
#pragma once

#include "max_types.h"

// Super classes
#define GEN_DERIVOB_CLASS_ID 0x00000002
#define REF_TARGET_CLASS_ID 0x00000200
#define GEOMOBJECT_CLASS_ID 0x00000010
#define CAMERA_CLASS_ID 0x00000020
#define LIGHT_CLASS_ID 0x00000030
#define SHAPE_CLASS_ID 0x00000040
#define HELPER_CLASS_ID 0x00000050
#define OSM_CLASS_ID 0x00000810
#define MATERIAL_CLASS_ID 0x00000c00
#define TEXMAP_CLASS_ID 0x00000c10
#define SHADER_CLASS_ID 0x00000c30
#define UTILITY_CLASS_ID 0x00001020

// Built-in classes
#define DMTL_CLASS_ID 0x00000002        // Standard material
#define MULTI_CLASS_ID 0x00000200       // Multi/Sub-Object material
#define DOUBLESIDED_CLASS_ID 0x00000210 // Double Sided material
#define BMTEX_CLASS_ID 0x00000240       // Bitmap texture
#define CHECKER_CLASS_ID 0x00000250     // Checker, a procedural texture
#define BLEND_CLASS_ID 0x00000255       // Blend, a material that is none of the painted kinds
#define TRIOBJ_CLASS_ID 0x00000009
#define DERIVOB_CLASS_ID 0x0000000a
#define BOXOBJ_CLASS_ID 0x00000010
#define SPHERE_CLASS_ID 0x00000011
#define PLANE_CLASS_ID 0x00000081
#define SPLINESHAPE_CLASS_ID 0x00000a00
#define DUMMY_CLASS_ID 0x00876234
#define TARGET_CLASS_ID 0x00001020
#define OMNI_LIGHT_CLASS_ID 0x00001011
#define SPOT_LIGHT_CLASS_ID 0x00001012
#define DIR_LIGHT_CLASS_ID 0x00001013
#define FSPOT_LIGHT_CLASS_ID 0x00001014
#define TDIR_LIGHT_CLASS_ID 0x00001015
#define SIMPLE_CAM_CLASS_ID 0x00001001
#define LOOKAT_CAM_CLASS_ID 0x00001002
#define BLINN_SHADER_CLASS_ID 0x00000038
#define METAL_SHADER_CLASS_ID 0x00000039

constexpr Class_ID triObjectClassID(TRIOBJ_CLASS_ID, 0);
constexpr Class_ID derivObjClassID(DERIVOB_CLASS_ID, 0);
// Bone objects and the second object class that is never painted.
constexpr Class_ID BONE_OBJ_CLASSID(0x28bf6e8d, 0x2ecca840);
constexpr Class_ID NEVER_PAINTED_OBJ_CLASSID(0x76a11646, 0x12a822fb);

// Pipeline channels
#define TOPO_CHANNEL (1u << 0)
#define GEOM_CHANNEL (1u << 1)
#define TEXMAP_CHANNEL (1u << 2)
#define MTL_CHANNEL (1u << 3)
#define SELECT_CHANNEL (1u << 4)
#define SUBSEL_TYPE_CHANNEL (1u << 5)
#define DISP_ATTRIB_CHANNEL (1u << 6)
#define VERTCOLOR_CHANNEL (1u << 7)
#define GFX_DATA_CHANNEL (1u << 8)
#define DISP_APPROX_CHANNEL (1u << 9)
#define EXTENSION_CHANNEL (1u << 13)
#define GLOBMTL_CHANNEL (1u << 31)
#define TOPO_CHAN_NUM 0
#define GEOM_CHAN_NUM 1
#define TEXMAP_CHAN_NUM 2

// Results of ISave and ILoad operations
#define IO_OK 0
#define IO_END 1
#define IO_ERROR 2

typedef unsigned int RefResult;
#define REF_FAIL 0
#define REF_SUCCEED 1
typedef unsigned int RefMessage;
typedef unsigned long long PartID;
