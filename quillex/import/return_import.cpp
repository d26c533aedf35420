#include "return_import.h"

#include "exchange/chunk_file.h"
#include "exchange/chunk_ids.h"
#include "exchange/chunk_payload.h"
#include "exchange/exchange_contract.h"
#include "modifier/uvw_modifier.h"
#include "record/exported_objects.h"
#include "scene_targets.h"

#include <cstdint>
#include <string>
#include <utility>

namespace {

static_assert(UV_BYTES_PER_FACE == 3 * sizeof(Point3), "a face's coordinates are read into three Point3");

// What one import works on: the nodes and materials of the export by key, and the scene as it is now.
struct ImportTargets {
    const UtilityRecord& record;
    ExportedObjects exported;
    SceneTargets scene;
};

// ---------------------------------------------------------------------------------------------------
// Texture coordinates
// ---------------------------------------------------------------------------------------------------

// The face count and three coordinates per face; 0 when they do not fit in the chunk or the array
// cannot be allocated.
int ReadCoordinates(ChunkPayload& payload, UVWLocalModData& data) {
    int32_t faceCount = 0;
    if (!payload.Count(UV_BYTES_PER_FACE, faceCount))
        return 0;
    if (faceCount == 0)
        return 1;
    Coordinates coordinates = NewCoordinates(3 * size_t(faceCount));
    if (!coordinates || !payload.Read(coordinates.get(), int64_t(faceCount) * UV_BYTES_PER_FACE))
        return 0;
    data.SetCoordinates(std::move(coordinates), faceCount);
    return 1;
}

// The node's derived object. An object that has none yet is wrapped in a new one, once, which becomes
// the object reference of every node that shares the object: instances stay instances.
IDerivedObject* DerivedObjectOf(SceneTargets& scene, INode& node) {
    Object* object = node.GetObjectRef();
    if (object && object->SuperClassID() == GEN_DERIVOB_CLASS_ID)
        return static_cast<IDerivedObject*>(object);
    IDerivedObject* derived = CreateDerivedObject(object);
    if (!derived)
        return nullptr;
    for (INode* sharer : scene.Sharing(node))
        sharer->SetObjectRef(derived);
    scene.Replace(object, derived);
    return derived;
}

// A new UV modifier holding a copy of data on top of the stack of the node and its instances. It
// replaces a UV modifier that is the topmost one; one lower in the stack stays.
void PutModifierOnTop(Interface& ip, SceneTargets& scene, INode& node, UVWLocalModData& data) {
    // The host hands out created instances as reference targets.
    auto* modifier = static_cast<Modifier*>(
        static_cast<ReferenceTarget*>(ip.CreateInstance(OSM_CLASS_ID, UVW_MODIFIER_CLASS_ID)));
    if (!modifier)
        return;
    Matrix3 identity(true);
    Box3 empty;
    auto* context = new ModContext(&identity, &empty, &data);
    IDerivedObject* derived = context ? DerivedObjectOf(scene, node) : nullptr;
    if (!derived) {
        delete context;
        modifier->DeleteThis();
        return;
    }
    if (derived->NumModifiers() > 0 && derived->GetModifier(0)->ClassID() == UVW_MODIFIER_CLASS_ID)
        derived->DeleteModifier(0);
    derived->AddModifier(modifier, context, 0);
}

// A chunk whose node has left the scene since the export is skipped.
void ImportCoordinates(ImportTargets& targets, ChunkPayload& payload, uint64_t key) {
    INode* node = targets.exported.Node(key);
    if (!node || !targets.scene.HoldsNode(node))
        return;
    UVWLocalModData data;
    if (ReadCoordinates(payload, data))
        PutModifierOnTop(*targets.record.hostInterface, targets.scene, *node, data);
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

struct FieldValue {
    float numbers[3]; // a colour (r, g, b) or an amount in numbers[0]
    int32_t flag;
    std::string file;
};

int ReadField(ChunkPayload& payload, ReturnFieldKind kind, FieldValue& value) {
    switch (kind) {
    case ReturnFieldKind::Color:
        return payload.Field(value.numbers);
    case ReturnFieldKind::Int:
        return payload.Field(value.flag);
    case ReturnFieldKind::String:
        return payload.String(value.file, CHUNK_STRING_LIMIT);
    default:
        return payload.Field(value.numbers[0]);
    }
}

// A material without a shader (the host could not create one) skips the shader's fields; its
// self-illumination colour cannot be on, so the amount applies.
void ApplyField(StdMat2& material, const MaterialTarget& field, const FieldValue& value, TimeValue t) {
    const Color colour(value.numbers[0], value.numbers[1], value.numbers[2]);
    const float amount = value.numbers[0];
    Shader* shader = material.GetShader();
    switch (field.target) {
    case Target::Diffuse:
        material.SetDiffuse(colour, t);
        break;
    case Target::Specular:
        material.SetSpecular(colour, t);
        break;
    case Target::Shading:
        material.SetShading(value.flag ? SHADE_METAL : SHADE_BLINN);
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
            material.EnableMap(channel, value.flag);
        break;
    }
    case Target::MapFile:
        ApplyChannelTexture(&material, field.standardId, value.file.c_str());
        break;
    }
}

// Reads the whole chunk first, so that a chunk whose fields do not fit changes nothing; then applies
// the selected fields in their stored order, each seeing the effect of those before it. A chunk whose
// material no node of the scene uses any more (it may have been freed) is skipped.
void ImportMaterial(const ImportTargets& targets, ChunkPayload& payload, uint64_t key) {
    const UtilityRecord& record = targets.record;
    StdMat2* material = targets.exported.Material(key);
    if (!material || !targets.scene.UsesMaterial(material))
        return;
    uint32_t mask = 0;
    FieldValue values[RETURN_MATERIAL_FIELD_COUNT];
    if (!payload.Field(mask))
        return;
    for (int i = 0; i < RETURN_MATERIAL_FIELD_COUNT; ++i)
        if (!ReadField(payload, RETURN_MATERIAL_FIELDS[i].kind, values[i]))
            return;
    const TimeValue t = record.hostInterface->GetTime();
    for (int i = 0; i < RETURN_MATERIAL_FIELD_COUNT; ++i)
        if (mask & RETURN_MATERIAL_FIELDS[i].bit)
            ApplyField(*material, *FindTarget(RETURN_MATERIAL_FIELDS[i].bit), values[i], t);
}

// ---------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------

// Walks the top-level chunks; every chunk is read through a ChunkPayload, so no count in it can claim
// more bytes than the chunk and the file hold.
void ApplyReturnFile(const UtilityRecord& record, const char* path) {
    ChunkFile file;
    if (!file.Open(path, ChunkFile::ForReading))
        return;
    ImportTargets targets{record, ExportedObjects(record), SceneTargets(record.hostInterface->GetRootNode())};
    ChunkHeader header;
    while (file.ReadChunkHeader(header)) {
        ChunkPayload chunk(file);
        std::string name;
        if (chunk.String(name, CHUNK_STRING_LIMIT)) {
            if (header.id == CHUNK_RETURN_UV)
                ImportCoordinates(targets, chunk, header.key);
            else if (header.id == CHUNK_RETURN_MATERIAL)
                ImportMaterial(targets, chunk, header.key);
        }
        file.EndChunk();
    }
    file.Close();
}

} // namespace

void ApplyChannelTexture(StdMat2* material, int standardId, const char* fileName) {
    const int channel = material->StdIDToChannel(standardId);
    if (channel < 0)
        return;
    if (material->GetMapState(channel) > 0) {
        Texmap* texture = material->GetSubTexmap(channel);
        if (texture && texture->ClassID() == Class_ID(BMTEX_CLASS_ID, 0)) {
            auto* bitmap = static_cast<BitmapTex*>(texture);
            bitmap->SetMapName(fileName, false);
            bitmap->ActivateTexDisplay(TRUE);
            return;
        }
    }
    BitmapTex* bitmap = NewDefaultBitmapTex();
    if (!bitmap)
        return;
    bitmap->SetMapName(fileName, false);
    bitmap->ActivateTexDisplay(TRUE);
    material->SetSubTexmap(channel, bitmap);
}

void ImportReturnFile(UtilityRecord& record, const char* exchangePath) {
    ApplyReturnFile(record, exchangePath);
    record.hostInterface->ForceCompleteRedraw(TRUE);
    // A read-only return file (a copy keeps the attribute) is deleted once the attribute is cleared.
    if (!DeleteFileA(exchangePath) && SetFileAttributesA(exchangePath, FILE_ATTRIBUTE_NORMAL))
        DeleteFileA(exchangePath);
}
