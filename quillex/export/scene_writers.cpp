/*
 * Writes the node chunks that carry no mesh (transform-only nodes, lights and cameras), one chunk
 * per instance-list entry, and the active viewport's view. Null, light and camera chunks always
 * keep their parent through BeginKeptNodeChunk, while instances follow the caller's ParentChoice.
 * The light and camera writers read the host state at the current time before they begin their
 * chunk, and every chunk begun here is ended in the same call.
 */
#include "export/scene_writers.h"

#include "exchange/chunk_ids.h"
#include "export/node_chunk.h"

#include <cstdint>

namespace {

// View codes of the painting application by host view type (left, right, top, bottom, front, back,
// user); perspective is 0 and a camera view -1.
const int orthographicViewCodes[7] = {2, 3, 6, 7, 4, 5, 1};
const int perspectiveViewCode = 0;
const int cameraViewCode = -1;

// Begins a node chunk whose transform and parent are kept in every export.
void BeginKeptNodeChunk(UtilityRecord& record, ChunkFile& chunkFile, unsigned int id, INode* node) {
    BeginNodeChunk(chunkFile, id, node, PlaceNode(record, node, KeepParent));
}

// The light code by host light type, with a rectangular (shape 0) or circular cone.
int LightCode(int type, int shape) {
    const bool rectangular = shape == RECT_LIGHT;
    // A target spot gives 5 with a rectangular cone and 1 with a circular one; omni and every
    // other type give 0 whatever the shape.
    switch (type) {
    case TSPOT_LIGHT:
        return rectangular ? 5 : 1;
    case FSPOT_LIGHT:
        return rectangular ? 6 : 2;
    case TDIR_LIGHT:
        return rectangular ? 7 : 3;
    case DIR_LIGHT:
        return rectangular ? 8 : 4;
    default:
        return 0;
    }
}

} // namespace

void WriteNullNode(UtilityRecord& record, INode* node, ChunkFile& chunkFile) {
    BeginKeptNodeChunk(record, chunkFile, CHUNK_NULL, node);
    chunkFile.EndChunk();
}

void WriteLightNode(UtilityRecord& record, INode* node, ChunkFile& chunkFile) {
    const TimeValue t = record.hostInterface->GetTime();
    // Callers pass only light nodes, because the evaluated object is cast to GenLight without a
    // check.
    GenLight* light = static_cast<GenLight*>(node->EvalWorldState(t, TRUE).obj);
    const int type = light->Type();
    LightState state;
    Interval valid = FOREVER;
    light->EvalLightState(t, valid, &state);

    BeginKeptNodeChunk(record, chunkFile, CHUNK_LIGHT, node);
    WriteInt(chunkFile, LightCode(type, state.shape));
    WriteColor(chunkFile, state.color);
    WriteFloat(chunkFile, state.intens);
    // Omni chunks end after the intensity. For example, a free spot with a circular cone writes
    // code 2, colour, intensity, hotspot and falloff, and nothing more.
    if (type != OMNI_LIGHT) {
        WriteFloat(chunkFile, state.hotsize);
        WriteFloat(chunkFile, state.fallsize);
        if (state.shape == RECT_LIGHT)
            WriteFloat(chunkFile, state.aspect);
        // Only targeted kinds write a reference, and a node without a target is written as 0 by
        // NodeReference.
        if (type == TSPOT_LIGHT || type == TDIR_LIGHT)
            WriteReference(chunkFile, NodeReference(record, node->GetTarget()));
    }
    chunkFile.EndChunk();
}

void WriteCameraNode(UtilityRecord& record, INode* node, ChunkFile& chunkFile) {
    const TimeValue t = record.hostInterface->GetTime();
    // As with lights, only camera nodes may be passed here.
    CameraObject* camera = static_cast<CameraObject*>(node->EvalWorldState(t, TRUE).obj);
    CameraState state;
    state.size = sizeof(CameraState);
    Interval valid = FOREVER;
    camera->EvalCameraState(t, valid, &state);

    BeginKeptNodeChunk(record, chunkFile, CHUNK_CAMERA, node);
    INode* target = node->GetTarget();
    // The flag tells the reader whether a target reference follows the fixed fields.
    WriteInt(chunkFile, target ? 1 : 0);
    WriteFloat(chunkFile, state.fov);
    WriteFloat(chunkFile, 36.0f);
    if (target)
        WriteReference(chunkFile, NodeReference(record, target));
    chunkFile.EndChunk();
}

void WriteInstances(UtilityRecord& record, ChunkFile& chunkFile, ParentChoice parents) {
    for (const ExportEntry* entry = record.instanceList; entry; entry = entry->next) {
        BeginNodeChunk(chunkFile, CHUNK_INSTANCE, entry->node, PlaceNode(record, entry->node, parents));
        WriteSlots(chunkFile, entry->slots);
        // The entry's kind is written as a reference, and only its low 32 bits are kept.
        WriteReference(chunkFile, entry->kind);
        chunkFile.EndChunk();
    }
}

void WriteView(UtilityRecord& record, ChunkFile& chunkFile) {
    Interface* ip = record.hostInterface;
    ViewExp* viewport = ip->GetActiveViewport();
    if (!viewport)
        return;
    Matrix3 affine;
    viewport->GetAffineTM(affine);
    // The inverse of the viewport's affine transform is written as the view's placement.
    const Matrix3 placement = Inverse(affine);
    const float scale = viewport->GetScreenScaleFactor(Point3(0.0f, 0.0f, 0.0f));
    const int type = viewport->GetViewType();
    const float fov = type == VIEW_PERSP_USER ? viewport->GetFOV() : 0.0f;
    INode* camera = type == VIEW_CAMERA ? viewport->GetViewCamera() : nullptr;
    // Everything the chunk needs is copied out first, so the viewport is not touched after it is
    // released.
    ip->ReleaseViewport(viewport);

    if (type == VIEW_CAMERA) {
        // A camera view writes only its code and names its camera through the chunk key.
        chunkFile.BeginChunk(CHUNK_VIEW, KeyOf(camera), nullptr);
        WriteInt(chunkFile, cameraViewCode);
    } else if (type == VIEW_PERSP_USER) {
        chunkFile.BeginChunk(CHUNK_VIEW, 0, nullptr);
        WriteInt(chunkFile, perspectiveViewCode);
        WriteTransform(chunkFile, placement);
        WriteFloat(chunkFile, fov);
    } else if (type >= VIEW_LEFT && type <= VIEW_ISO_USER) {
        chunkFile.BeginChunk(CHUNK_VIEW, 0, nullptr);
        // The range check keeps the index inside the array; a front view, the fifth type, writes
        // code 4.
        WriteInt(chunkFile, orthographicViewCodes[type]);
        WriteTransform(chunkFile, placement);
        WriteFloat(chunkFile, scale);
    } else {
        // No chunk was begun for other view types, so the function returns before EndChunk.
        return;
    }
    chunkFile.EndChunk();
}
