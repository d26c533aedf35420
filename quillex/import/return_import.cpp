#include "return_import.h"

#include "exchange/chunk_file.h"
#include "exchange/chunk_ids.h"
#include "exchange/chunk_payload.h"
#include "exchange/exchange_contract.h"
#include "export/mesh_writer.h"
#include "modifier/uvw_modifier.h"
#include "record/exported_objects.h"
#include "record/host_allocator.h"
#include "scene_targets.h"

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

static_assert(UV_BYTES_PER_FACE == 3 * sizeof(Point3), "a face's coordinates are read into three Point3");

// The name of the host's undo step that one import makes.
constexpr char undoStepName[] = "Quillmere 3D Exchange";

// Whether a chunk was made ready, skipped (its node or material is gone, or its fields do not fit), or
// could not be made ready for want of memory, which refuses the whole file.
enum class Prepared { Ready, Skipped, OutOfMemory };

// A UV chunk made ready: a new modifier and its context holding the coordinates, and a new derived
// object when the node's object has none yet. All of it is allocated before the scene changes.
struct NewModifier {
    INode* node;
    Modifier* modifier;
    ModContext* context;
    IDerivedObject* derived;
};

struct MaterialTarget;

// One field that a material chunk's mask selects, read: a colour (r, g, b) or an amount in numbers[0],
// a switch or the shading in flag. A file field's name is in the import's next FileChange.
struct FieldChange {
    StdMat2* material;
    const MaterialTarget* target;
    float numbers[3];
    int32_t flag;
};

// The name of a selected file field, and a new bitmap texture for a channel that has none to take it.
struct FileChange {
    std::string name;
    BitmapTex* spare;
};

// What one import works on: the nodes and materials of the export by key, the scene as it is now, and
// the changes made ready, one modifier for each object that nodes share (the last chunk for any of
// them wins), and the selected material fields in file order, their file names in the same order.
struct ImportTargets {
    const UtilityRecord& record;
    ExportedObjects exported;
    SceneTargets scene;
    HostVector<NewModifier> modifiers;
    HostMap<const void*, size_t> modifierOfObject;
    HostVector<FieldChange> fields;
    HostVector<FileChange> files;
};

// ---------------------------------------------------------------------------------------------------
// Texture coordinates
// ---------------------------------------------------------------------------------------------------

// The faces of the mesh that the node's stack gives now, which a modifier put on top would be given:
// 0 for a node that gives no mesh, -1 when the host could not make the mesh for want of memory (as the
// export tells it, MeshMissing).
int MeshFaces(INode* node, TimeValue t) {
    Object* evaluated = node->EvalWorldState(t, TRUE).obj;
    if (!evaluated)
        return -1;
    if (evaluated->SuperClassID() != GEOMOBJECT_CLASS_ID)
        return 0;
    NullView view;
    BOOL needDelete = FALSE;
    Mesh* mesh = static_cast<GeomObject*>(evaluated)->GetRenderMesh(t, node, view, needDelete);
    const std::unique_ptr<Mesh> madeForUs(needDelete ? mesh : nullptr);
    if (!mesh)
        return evaluated->CanConvertToType(triObjectClassID) ? -1 : 0;
    return mesh->numFaces;
}

// The face count and three coordinates per face, of which only those of the mesh's first meshFaces
// faces are kept: the modifier lays no coordinates on faces the mesh does not have.
Prepared ReadCoordinates(ChunkPayload& payload, UVWLocalModData& data, int meshFaces) {
    int32_t faceCount = 0;
    if (!payload.Count(UV_BYTES_PER_FACE, faceCount))
        return Prepared::Skipped;
    faceCount = faceCount < meshFaces ? faceCount : meshFaces;
    if (faceCount == 0)
        return Prepared::Ready;
    Coordinates coordinates = NewCoordinates(3 * size_t(faceCount));
    if (!coordinates)
        return Prepared::OutOfMemory;
    if (!payload.Read(coordinates.get(), int64_t(faceCount) * UV_BYTES_PER_FACE))
        return Prepared::Skipped;
    data.SetCoordinates(std::move(coordinates), faceCount);
    return Prepared::Ready;
}

// The context of a new UV modifier: an identity transform, an empty box and a copy of data; null when
// any part of it cannot be allocated.
ModContext* NewContext(UVWLocalModData& data) {
    Matrix3 identity(true);
    Box3 empty;
    auto* context = new ModContext(&identity, &empty, &data);
    if (context && (!context->tm || !context->box || !context->localData)) {
        delete context;
        return nullptr;
    }
    return context;
}

// Frees what a change holds; a change that memory ran out for holds only a part.
void Discard(const NewModifier& change) {
    if (change.modifier)
        change.modifier->DeleteThis();
    delete change.context;
    if (change.derived)
        change.derived->DeleteThis();
}

// A new UV modifier with the coordinates, for the node's stack. A node that has left the scene since
// the export hands its chunk to a node that still uses its object (its instances keep the mapping they
// share with their material); a chunk whose object no node uses any more is skipped.
Prepared PrepareCoordinates(ImportTargets& targets, ChunkPayload& payload, uint64_t key, TimeValue t) {
    INode* node = targets.exported.Node(key);
    if (node && !targets.scene.HoldsNode(node))
        node = targets.scene.NodeUsing(targets.exported.ObjectOf(key));
    if (!node)
        return Prepared::Skipped;
    const int meshFaces = MeshFaces(node, t);
    if (meshFaces < 0)
        return Prepared::OutOfMemory;
    UVWLocalModData data;
    if (const Prepared read = ReadCoordinates(payload, data, meshFaces); read != Prepared::Ready)
        return read;
    // The change's place comes first: making it may throw std::bad_alloc, and nothing is allocated yet.
    Object* object = node->GetObjectRef();
    const void* shared = object ? static_cast<const void*>(object) : node;
    const auto [found, isNew] = targets.modifierOfObject.try_emplace(shared, targets.modifiers.size());
    if (isNew)
        targets.modifiers.push_back({node, nullptr, nullptr, nullptr});
    NewModifier& change = targets.modifiers[found->second];
    // The host hands out created instances as reference targets.
    auto* modifier = static_cast<Modifier*>(static_cast<ReferenceTarget*>(
        targets.record.hostInterface->CreateInstance(OSM_CLASS_ID, UVW_MODIFIER_CLASS_ID)));
    ModContext* context = modifier ? NewContext(data) : nullptr;
    if (!context) {
        if (modifier)
            modifier->DeleteThis();
        return Prepared::OutOfMemory;
    }
    // A later chunk for the same object replaces an earlier one's modifier; the derived object stays.
    if (change.modifier)
        change.modifier->DeleteThis();
    delete change.context;
    change.modifier = modifier;
    change.context = context;
    if (isNew && (!object || object->SuperClassID() != GEN_DERIVOB_CLASS_ID) &&
        !(change.derived = CreateDerivedObject(object)))
        return Prepared::OutOfMemory;
    return Prepared::Ready;
}

// Puts the modifier on top of the stack of the node and its instances: an object without a derived
// object is wrapped in the new one, which becomes the object reference of every node that shares the
// object, so instances stay instances. It replaces a UV modifier that is the topmost one; one lower in
// the stack stays.
void PutModifierOnTop(const SceneTargets& scene, const NewModifier& change) {
    IDerivedObject* derived = change.derived;
    if (derived)
        for (INode* sharer : scene.Sharing(change.node))
            sharer->SetObjectRef(derived);
    else
        derived = static_cast<IDerivedObject*>(change.node->GetObjectRef());
    if (derived->NumModifiers() > 0 && derived->GetModifier(0)->ClassID() == UVW_MODIFIER_CLASS_ID)
        derived->DeleteModifier(0);
    derived->AddModifier(change.modifier, change.context, 0);
}

// ---------------------------------------------------------------------------------------------------
// Materials
// ---------------------------------------------------------------------------------------------------

enum class Target {
    Diffuse,
    Specular,
    Shading,
    SpecularLevel,
    Glossiness,
    SelfIllumColour,
    SelfIllumAmount,
    MapAmount,
    MapSwitch,
    MapFile
};

// What one returned field changes, and for the map fields the standard map ID of the channel.
struct MaterialTarget {
    uint32_t bit;
    Target target;
    int standardId;
};

constexpr MaterialTarget materialTargets[] = {
    {RETURN_DIFFUSE_COLOR, Target::Diffuse, 0},
    {RETURN_DIFFUSE_AMOUNT, Target::MapAmount, ID_DI},
    {RETURN_DIFFUSE_SWITCH, Target::MapSwitch, ID_DI},
    {RETURN_DIFFUSE_FILE, Target::MapFile, ID_DI},
    {RETURN_SPECULAR_COLOR, Target::Specular, 0},
    {RETURN_SPECULAR_AMOUNT, Target::MapAmount, ID_SP},
    {RETURN_SPECULAR_SWITCH, Target::MapSwitch, ID_SP},
    {RETURN_SPECULAR_FILE, Target::MapFile, ID_SP},
    {RETURN_METAL_SHADING, Target::Shading, 0},
    {RETURN_SPECULAR_LEVEL, Target::SpecularLevel, 0},
    {RETURN_GLOSSINESS, Target::Glossiness, 0},
    {RETURN_BUMP_SWITCH, Target::MapSwitch, ID_BU},
    {RETURN_BUMP_AMOUNT, Target::MapAmount, ID_BU},
    {RETURN_BUMP_FILE, Target::MapFile, ID_BU},
    {RETURN_REFLECTION_SWITCH, Target::MapSwitch, ID_RL},
    {RETURN_REFLECTION_AMOUNT, Target::MapAmount, ID_RL},
    {RETURN_REFLECTION_FILE, Target::MapFile, ID_RL},
    {RETURN_DISPLACEMENT_SWITCH, Target::MapSwitch, ID_DP},
    {RETURN_DISPLACEMENT_AMOUNT, Target::MapAmount, ID_DP},
    {RETURN_DISPLACEMENT_FILE, Target::MapFile, ID_DP},
    {RETURN_FILTER_SWITCH, Target::MapSwitch, ID_FI},
    {RETURN_FILTER_AMOUNT, Target::MapAmount, ID_FI},
    {RETURN_FILTER_FILE, Target::MapFile, ID_FI},
    {RETURN_OPACITY_SWITCH, Target::MapSwitch, ID_OP},
    {RETURN_OPACITY_FILE, Target::MapFile, ID_OP},
    {RETURN_SELF_ILLUM_COLOR, Target::SelfIllumColour, 0},
    {RETURN_SELF_ILLUM_AMOUNT, Target::SelfIllumAmount, 0},
    {RETURN_SELF_ILLUM_MAP_AMOUNT, Target::MapAmount, ID_SI},
    {RETURN_SELF_ILLUM_SWITCH, Target::MapSwitch, ID_SI},
    {RETURN_SELF_ILLUM_FILE, Target::MapFile, ID_SI},
};

constexpr const MaterialTarget* FindTarget(uint32_t bit) {
    for (const MaterialTarget& target : materialTargets)
        if (target.bit == bit)
            return &target;
    return nullptr;
}

constexpr bool EveryFieldHasTarget() {
    for (const ReturnMaterialField& field : RETURN_MATERIAL_FIELDS)
        if (!FindTarget(field.bit))
            return false;
    return true;
}
static_assert(EveryFieldHasTarget(), "every returned material field changes something");

// Reads one field into change (a colour, an amount or a flag) or into file (a file name).
int ReadField(ChunkPayload& payload, ReturnFieldKind kind, FieldChange& change, std::string& file) {
    switch (kind) {
    case ReturnFieldKind::Color:
        return payload.Field(change.numbers);
    case ReturnFieldKind::Int:
        return payload.Field(change.flag);
    case ReturnFieldKind::String:
        return payload.String(file, CHUNK_STRING_LIMIT);
    default:
        return payload.Field(change.numbers[0]);
    }
}

// A material without a shader (the host could not create one) skips the shader's fields; its
// self-illumination colour cannot be on, so the amount applies. A file field takes the next file.
void ApplyField(const FieldChange& change, FileChange*& nextFile, TimeValue t) {
    StdMat2& material = *change.material;
    const MaterialTarget& field = *change.target;
    const Color colour(change.numbers[0], change.numbers[1], change.numbers[2]);
    const float amount = change.numbers[0];
    Shader* shader = material.GetShader();
    switch (field.target) {
    case Target::Diffuse:
        material.SetDiffuse(colour, t);
        break;
    case Target::Specular:
        material.SetSpecular(colour, t);
        break;
    case Target::Shading:
        material.SetShading(change.flag ? SHADE_METAL : SHADE_BLINN);
        break;
    case Target::SpecularLevel:
        if (shader)
            shader->SetSpecularLevel(amount, t);
        break;
    case Target::Glossiness:
        if (shader)
            shader->SetGlossiness(amount, t);
        break;
    case Target::SelfIllumColour:
        if (shader && shader->IsSelfIllumClrOn())
            shader->SetSelfIllumClr(colour, t);
        break;
    case Target::SelfIllumAmount:
        if (!shader || !shader->IsSelfIllumClrOn())
            material.SetSelfIllum(amount, t);
        break;
    case Target::MapAmount:
    case Target::MapSwitch: {
        // A material without a channel for the ID is never asked to act on channel -1.
        const int channel = material.StdIDToChannel(field.standardId);
        if (channel >= 0 && field.target == Target::MapAmount)
            material.SetTexmapAmt(channel, amount, t);
        else if (channel >= 0)
            material.EnableMap(channel, change.flag);
        break;
    }
    case Target::MapFile: {
        FileChange& file = *nextFile++;
        ApplyChannelTexture(&material, field.standardId, file.name.c_str(), file.spare);
        break;
    }
    }
}

// Reads the whole chunk, so that a chunk whose fields do not fit changes nothing, keeps the fields its
// mask selects and allocates the bitmap textures that its file fields may need. A chunk whose material
// no node of the scene uses any more (it may have been freed) is skipped.
Prepared PrepareMaterial(ImportTargets& targets, ChunkPayload& payload, uint64_t key) {
    StdMat2* material = targets.exported.Material(key);
    if (!material || !targets.scene.UsesMaterial(material))
        return Prepared::Skipped;
    uint32_t mask = 0;
    if (!payload.Field(mask))
        return Prepared::Skipped;
    const size_t firstField = targets.fields.size(), firstFile = targets.files.size();
    for (const ReturnMaterialField& field : RETURN_MATERIAL_FIELDS) {
        FieldChange change{material, nullptr, {}, 0};
        std::string file;
        if (!ReadField(payload, field.kind, change, file)) {
            targets.fields.resize(firstField);
            targets.files.resize(firstFile);
            return Prepared::Skipped;
        }
        if (!(mask & field.bit))
            continue;
        change.target = FindTarget(field.bit);
        targets.fields.push_back(change);
        if (field.kind == ReturnFieldKind::String)
            targets.files.push_back({std::move(file), nullptr});
    }
    for (size_t i = firstFile; i < targets.files.size(); ++i)
        if (!(targets.files[i].spare = NewDefaultBitmapTex()))
            return Prepared::OutOfMemory;
    return Prepared::Ready;
}

// The bitmap texture on a map channel that is switched on, else null.
BitmapTex* BitmapInUse(StdMat2* material, int channel) {
    if (material->GetMapState(channel) <= 0)
        return nullptr;
    Texmap* texture = material->GetSubTexmap(channel);
    return texture && texture->ClassID() == Class_ID(BMTEX_CLASS_ID, 0) ? static_cast<BitmapTex*>(texture)
                                                                        : nullptr;
}

// Applies the selected fields in file order, each seeing the effect of those before it.
void ApplyMaterials(ImportTargets& targets, TimeValue t) {
    FileChange* nextFile = targets.files.data();
    for (const FieldChange& change : targets.fields)
        ApplyField(change, nextFile, t);
}

// Frees the bitmap textures that were not needed, or all of them when the changes were not applied.
void DiscardSpares(const ImportTargets& targets) {
    for (const FileChange& file : targets.files)
        if (file.spare)
            file.spare->DeleteThis();
}

// ---------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------

// Reads every chunk and makes its change ready; 0 when memory ran out, in the host's heap or in one of
// the import's containers (std::bad_alloc). Every chunk is read through a ChunkPayload, so no count in
// it can claim more bytes than the chunk and the file hold.
int PrepareChanges(ChunkFile& file, ImportTargets& targets, TimeValue t) {
    try {
        ChunkHeader header;
        while (file.ReadChunkHeader(header)) {
            ChunkPayload chunk(file);
            std::string name;
            Prepared prepared = Prepared::Skipped;
            if (chunk.String(name, CHUNK_STRING_LIMIT)) {
                if (header.id == CHUNK_RETURN_UV)
                    prepared = PrepareCoordinates(targets, chunk, header.key, t);
                else if (header.id == CHUNK_RETURN_MATERIAL)
                    prepared = PrepareMaterial(targets, chunk, header.key);
            }
            if (prepared == Prepared::OutOfMemory)
                return 0;
            file.EndChunk();
        }
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

// Reads the whole file before the scene changes: either every change is made, or none.
int ApplyReturnFile(const UtilityRecord& record, const char* path) {
    ChunkFile file;
    if (!file.Open(path, ChunkFile::ForReading))
        return 0;
    ImportTargets targets{
        record, ExportedObjects(record), SceneTargets(record.hostInterface->GetRootNode()), {}, {}, {}, {}};
    const TimeValue t = record.hostInterface->GetTime();
    const int ready = PrepareChanges(file, targets, t);
    file.Close();
    if (ready) {
        // The host's setters record every change while the hold is on: one undo takes the whole import
        // back. A file that changes nothing makes no step.
        theHold.Begin();
        ApplyMaterials(targets, t);
        for (const NewModifier& change : targets.modifiers)
            PutModifierOnTop(targets.scene, change);
        theHold.Accept(undoStepName);
    } else {
        for (const NewModifier& change : targets.modifiers)
            Discard(change);
    }
    DiscardSpares(targets);
    return ready ? 1 : 0;
}

} // namespace

void ApplyChannelTexture(StdMat2* material, int standardId, const char* fileName, BitmapTex*& spare) {
    const int channel = material->StdIDToChannel(standardId);
    if (channel < 0)
        return;
    BitmapTex* bitmap = BitmapInUse(material, channel);
    const bool replacing = !bitmap;
    if (replacing) {
        bitmap = spare;
        spare = nullptr;
    }
    bitmap->SetMapName(fileName, false);
    bitmap->ActivateTexDisplay(TRUE);
    if (replacing)
        material->SetSubTexmap(channel, bitmap);
}

int ImportReturnFile(UtilityRecord& record, const char* exchangePath) {
    int applied = 0;
    try {
        applied = ApplyReturnFile(record, exchangePath);
    } catch (const std::bad_alloc&) {
        // The export's keys or the scene's nodes could not be indexed; nothing was changed.
    }
    record.hostInterface->ForceCompleteRedraw(TRUE);
    DeleteExchangeFile(exchangePath);
    return applied;
}

void DeleteExchangeFile(const char* exchangePath) {
    // A read-only return file (a copy keeps the attribute) is deleted once the attribute is cleared.
    if (!DeleteFileA(exchangePath) && SetFileAttributesA(exchangePath, FILE_ATTRIBUTE_NORMAL))
        DeleteFileA(exchangePath);
}
