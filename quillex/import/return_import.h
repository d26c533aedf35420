// Reading back the return file that the painting application leaves at the exchange path, and applying
// it to the scene.
#pragma once

#include "max.h"
#include "record/utility_record.h"

// Reads the return file at exchangePath and applies it: new texture coordinates through a UV modifier
// put on top of a node's modifier stack, and changes to Standard materials. A key is honoured only when
// this exchange's export wrote it (the record's lists, which are only read): a UV chunk for a node of a
// CHUNK_MESH or CHUNK_INSTANCE, a material chunk for a material of a CHUNK_MATERIAL. A chunk whose
// fields do not fit in it is skipped whole. The whole file is read, and everything the changes need is
// allocated, before the scene changes; the changes are one step of the host's undo, "Quillmere 3D
// Exchange" (none when nothing changes). Then redraws the viewports and deletes the file (clearing its
// read-only attribute when it has one), whether or not anything was applied. Returns 1 when the file was
// applied; 0, the scene unchanged, when it could not be opened or memory ran out.
int ImportReturnFile(UtilityRecord& record, const char* exchangePath);

// Deletes the file at the exchange path, clearing its read-only attribute when it has one: what an
// exchange does with a return file it does not apply.
void DeleteExchangeFile(const char* exchangePath);

// Puts the bitmap file fileName on the map channel of material's standard map ID standardId: into the
// bitmap texture the channel holds when its map is switched on, otherwise into spare, a new bitmap
// texture, which then replaces the channel's map and is taken (spare becomes null). Nothing happens when
// the material has no channel for the ID.
void ApplyChannelTexture(StdMat2* material, int standardId, const char* fileName, BitmapTex*& spare);
