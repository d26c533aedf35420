#include "return_import.h"

#include "exchange/chunk_file.h"
#include "exchange/chunk_ids.h"
#include "modifier/uvw_modifier.h"
#include "scene_targets.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

const int64_t headerSize = 24;
const size_t maxStringLength = 254;
const int64_t bytesPerFace = 3 * sizeof(Point3);

// Reads the fields of one chunk, never more bytes than the chunk has left. Once a field does not fit,
// every later read fails too.
class PayloadReader {
  public:
    PayloadReader(ChunkFile& file, int64_t available) : file(file), remaining(available) {}

    bool Fields(void* data, int64_t length) {
        ok = ok && length <= remaining && file.Read(data, int(length));
        if (ok)
            remaining -= length;
        return ok;
    }

    // A string of at most 254 characters whose terminating zero lies within the chunk.
    bool String(char (&text)[maxStringLength + 1]) {
        if (!ok)
            return false;
        const char* read = file.ReadString();
        const size_t length = std::strlen(read);
        ok = length <= maxStringLength && int64_t(length) < remaining;
        if (ok) {
            std::memcpy(text, read, length + 1);
            remaining -= int64_t(length) + 1;
        }
        return ok;
    }

    int64_t Remaining() const { return remaining; }

  private:
    ChunkFile& file;
    int64_t remaining;
    bool ok = true;
};

uint64_t KeyOf(const void* address) {
    return uint64_t(reinterpret_cast<UINT_PTR>(address));
}

// What one import works on: the record with the export's lists, and the scene as it is now.
struct ImportTargets {
    const UtilityRecord& record;
    SceneTargets scene;
};

// The node of a CHUNK_MESH or CHUNK_INSTANCE that the export wrote with this key, or null. The address
// is not followed.
INode* ExportedNode(const UtilityRecord& record, uint64_t key) {
    for (const ExportEntry* entry = record.objectList; entry; entry = entry->next)
        if (entry->kind >= ENTRY_GEOMETRY_MIN && KeyOf(entry->node) == key)
            return entry->node;
    for (const ExportEntry* entry = record.instanceList; entry; entry = entry->next)
        if (KeyOf(entry->node) == key)
            return entry->node;
    return nullptr;
}

// The Standard material of a CHUNK_MATERIAL that the export wrote with this key, or null. The address
// is not followed.
StdMat2* ExportedMaterial(const UtilityRecord& record, uint64_t key) {
    for (const ExportEntry* list : {record.objectList, record.instanceList})
        for (const ExportEntry* entry = list; entry; entry = entry->next)
            for (const SlotCell* slot = entry->slots; slot; slot = slot->next)
                if (slot->material && KeyOf(slot->material) == key)
                    return slot->material;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// Texture coordinates
// ---------------------------------------------------------------------------------------------------

// The face count and three coordinates per face; false when they do not fit in the chunk or the array
// cannot be allocated.
bool ReadCoordinates(PayloadReader& payload, UVWLocalModData& data) {
    int32_t faceCount = 0;
    if (!payload.Fields(&faceCount, sizeof faceCount) || faceCount < 0 ||
        faceCount * bytesPerFace > payload.Remaining())
        return false;
    if (faceCount == 0)
        return true;
    data.uvw = new Point3[3 * size_t(faceCount)];
    if (!data.uvw)
        return false;
    data.numFaces = faceCount;
    return payload.Fields(data.uvw, faceCount * bytesPerFace);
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
void ImportCoordinates(ImportTargets& targets, PayloadReader& payload, uint64_t key) {
    INode* node = ExportedNode(targets.record, key);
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

// One field of a material chunk after the change mask: what it changes, the mask bit that selects it,
// and for the map fields the standard map ID of the channel.
struct MaterialField {
    Target target;
    uint32_t bit;
    int standardId;
};

// The fields in the order they are stored and applied.
const MaterialField materialFields[] = {
    {Target::Diffuse, 0x00000001, 0},         {Target::MapAmount, 0x00000002, ID_DI},
    {Target::MapSwitch, 0x00000008, ID_DI},   {Target::MapFile, 0x00000004, ID_DI},
    {Target::Specular, 0x00000010, 0},        {Target::MapAmount, 0x00000020, ID_SP},
    {Target::MapSwitch, 0x00000400, ID_SP},   {Target::MapFile, 0x00000040, ID_SP},
    {Target::Shading, 0x00000080, 0},         {Target::SpecularLevel, 0x00000100, 0},
    {Target::Glossiness, 0x00000200, 0},      {Target::MapSwitch, 0x00000800, ID_BU},
    {Target::MapAmount, 0x00001000, ID_BU},   {Target::MapFile, 0x00002000, ID_BU},
    {Target::MapSwitch, 0x00004000, ID_RL},   {Target::MapAmount, 0x00008000, ID_RL},
    {Target::MapFile, 0x00010000, ID_RL},     {Target::MapSwitch, 0x00020000, ID_DP},
    {Target::MapAmount, 0x00040000, ID_DP},   {Target::MapFile, 0x00080000, ID_DP},
    {Target::MapSwitch, 0x00100000, ID_FI},   {Target::MapAmount, 0x00200000, ID_FI},
    {Target::MapFile, 0x00400000, ID_FI},     {Target::MapSwitch, 0x00800000, ID_OP},
    {Target::MapFile, 0x01000000, ID_OP},     {Target::SelfIllumColour, 0x02000000, 0},
    {Target::SelfIllumAmount, 0x04000000, 0}, {Target::MapAmount, 0x08000000, ID_SI},
    {Target::MapSwitch, 0x10000000, ID_SI},   {Target::MapFile, 0x20000000, ID_SI},
};
const int materialFieldCount = sizeof materialFields / sizeof materialFields[0];

struct FieldValue {
    float numbers[3]; // a colour (r, g, b) or an amount in numbers[0]
    int32_t flag;
    char file[maxStringLength + 1];
};

bool ReadField(PayloadReader& payload, Target target, FieldValue& value) {
    switch (target) {
    case Target::Diffuse:
    case Target::Specular:
    case Target::SelfIllumColour:
        return payload.Fields(value.numbers, sizeof value.numbers);
    case Target::Shading:
    case Target::MapSwitch:
        return payload.Fields(&value.flag, sizeof value.flag);
    case Target::MapFile:
        return payload.String(value.file);
    default:
        return payload.Fields(value.numbers, sizeof value.numbers[0]);
    }
}

void ApplyField(StdMat2& material, const MaterialField& field, const FieldValue& value, TimeValue t) {
    const Color colour(value.numbers[0], value.numbers[1], value.numbers[2]);
    const float amount = value.numbers[0];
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
        material.GetShader()->SetSpecularLevel(amount, t);
        break;
    case Target::Glossiness:
        material.GetShader()->SetGlossiness(amount, t);
        break;
    case Target::SelfIllumColour:
        if (material.GetShader()->IsSelfIllumClrOn())
            material.GetShader()->SetSelfIllumClr(colour, t);
        break;
    case Target::SelfIllumAmount:
        if (!material.GetShader()->IsSelfIllumClrOn())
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
        ApplyChannelTexture(&material, field.standardId, value.file);
        break;
    }
}

// Reads the whole chunk first, so that a chunk whose fields do not fit changes nothing; then applies
// the selected fields in their stored order, each seeing the effect of those before it. A chunk whose
// material no node of the scene uses any more (it may have been freed) is skipped.
void ImportMaterial(const ImportTargets& targets, PayloadReader& payload, uint64_t key) {
    const UtilityRecord& record = targets.record;
    StdMat2* material = ExportedMaterial(record, key);
    if (!material || !targets.scene.UsesMaterial(material))
        return;
    uint32_t mask = 0;
    FieldValue values[materialFieldCount];
    if (!payload.Fields(&mask, sizeof mask))
        return;
    for (int i = 0; i < materialFieldCount; ++i)
        if (!ReadField(payload, materialFields[i].target, values[i]))
            return;
    const TimeValue t = record.hostInterface->GetTime();
    for (int i = 0; i < materialFieldCount; ++i)
        if (mask & materialFields[i].bit)
            ApplyField(*material, materialFields[i], values[i], t);
}

// ---------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------

int64_t FileSize(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return 0;
    const long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    std::fclose(file);
    return size < 0 ? 0 : size;
}

// Walks the top-level chunks. A chunk may be read up to its end and never past the end of the file, so
// that no count in it can claim more bytes than are there.
void ApplyReturnFile(const UtilityRecord& record, const char* path) {
    const int64_t fileSize = FileSize(path);
    ChunkFile file;
    if (!file.Open(path, 0))
        return;
    ImportTargets targets{record, SceneTargets(record.hostInterface->GetRootNode())};
    ChunkHeader header;
    for (int64_t start = 0; file.ReadChunkHeader(header);) {
        const int64_t end = start + headerSize + int64_t(header.size & 0xFFFFFFFFu);
        PayloadReader chunk(file, std::min(end, fileSize) - (start + headerSize));
        char name[maxStringLength + 1];
        if (chunk.String(name)) {
            if (header.id == CHUNK_RETURN_UV)
                ImportCoordinates(targets, chunk, header.key);
            else if (header.id == CHUNK_RETURN_MATERIAL)
                ImportMaterial(targets, chunk, header.key);
        }
        file.EndChunk();
        start = end;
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
    DeleteFileA(exchangePath);
}
