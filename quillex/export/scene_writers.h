// Node chunks besides geometry (lights, cameras, transform-only nodes), the instances that share an
// exported mesh, and the active viewport.
#pragma once

#include "exchange/chunk_file.h"
#include "export/parent_choice.h"
#include "record/utility_record.h"

// CHUNK_NULL of a transform-only node: its transform and parent.
void WriteNullNode(UtilityRecord& record, INode* node, ChunkFile& chunkFile);
// CHUNK_LIGHT: transform, parent, light code, colour, intensity, and by kind hotspot, falloff, aspect
// and target.
void WriteLightNode(UtilityRecord& record, INode* node, ChunkFile& chunkFile);
// CHUNK_CAMERA: transform, parent, target flag, field of view, 36.0 and the target when there is one.
void WriteCameraNode(UtilityRecord& record, INode* node, ChunkFile& chunkFile);
// One CHUNK_INSTANCE per instance-list entry; DropParent writes every instance in world space.
void WriteInstances(UtilityRecord& record, ChunkFile& chunkFile, ParentChoice parents);
// CHUNK_VIEW of the active viewport, or nothing for a viewport that is none of the nine view types.
void WriteView(UtilityRecord& record, ChunkFile& chunkFile);
