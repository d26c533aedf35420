#include "export/material_writer.h"

#include "exchange/chunk_ids.h"
#include "export/node_chunk.h"

#include <cstring>

namespace {

// Metal shader: the painting application shades such materials differently.
const Class_ID metalShaderClassID(METAL_SHADER_CLASS_ID, 0);

// Map states as the host's GetMapState gives them and the material chunk stores them.
enum MapState { MAP_NONE = 0, MAP_OFF = 1, MAP_ON = 2 };

// The state and amount of one channel, by standard map ID; a channel that the shader lacks has
// neither map nor amount.
struct Channel {
    int state;
    float amount;
};

Channel ReadChannel(StdMat2* material, int standardMapID, TimeValue t) {
    const int channel = material->StdIDToChannel(standardMapID);
    if (channel < 0)
        return {MAP_NONE, 0.0f};
    return {material->GetMapState(channel), material->GetTexmapAmt(channel, t)};
}

// The fields of a colour channel (diffuse, specular): colour, amount (zeroed when the map is off),
// state, texture.
void WriteColorChannel(ChunkFile& chunkFile, StdMat2* material, const Color& color, int standardMapID,
                       TimeValue t) {
    const Channel channel = ReadChannel(material, standardMapID, t);
    WriteColor(chunkFile, color);
    WriteFloat(chunkFile, channel.state == MAP_OFF ? 0.0f : channel.amount);
    WriteInt(chunkFile, channel.state);
    WriteTextureReference(chunkFile, material, standardMapID);
}

// The fields of a map channel (bump, reflection, displacement): state, amount, texture.
void WriteMapChannel(ChunkFile& chunkFile, StdMat2* material, int standardMapID, TimeValue t) {
    const Channel channel = ReadChannel(material, standardMapID, t);
    WriteInt(chunkFile, channel.state);
    WriteFloat(chunkFile, channel.amount);
    WriteTextureReference(chunkFile, material, standardMapID);
}

} // namespace

void WriteMaterials(UtilityRecord& record, ChunkFile& chunkFile) {
    const HostVector<StdMat2*> distinct = DistinctMaterials(record);
    chunkFile.BeginChunk(CHUNK_MATERIAL_LIST, 0, nullptr);
    const unsigned int count = static_cast<unsigned int>(distinct.size());
    chunkFile.Write(&count, 4);
    for (StdMat2* material : distinct)
        WriteMaterial(record, chunkFile, material);
    chunkFile.EndChunk();
}

HostVector<StdMat2*> DistinctMaterials(const UtilityRecord& record) {
    HostVector<StdMat2*> distinct;
    HostSet<const StdMat2*> seen;
    for (const ExportEntry* list : {record.objectList, record.instanceList})
        for (const ExportEntry* entry = list; entry; entry = entry->next)
            for (const SlotCell* cell = entry->slots; cell; cell = cell->next)
                if (cell->material && seen.insert(cell->material).second)
                    distinct.push_back(cell->material);
    return distinct;
}

void WriteMaterial(UtilityRecord& record, ChunkFile& chunkFile, StdMat2* material) {
    const TimeValue t = record.hostInterface->GetTime();
    Shader* shader = material->GetShader();
    chunkFile.BeginChunk(CHUNK_MATERIAL, KeyOf(material), material->GetName());

    WriteColorChannel(chunkFile, material, material->GetDiffuse(t), ID_DI, t);
    WriteColorChannel(chunkFile, material, material->GetSpecular(t), ID_SP, t);
    // A material without a shader (the host could not create one) has no channels, and is written as
    // Blinn with level and glossiness 0 and the self-illumination colour off.
    WriteInt(chunkFile, shader && shader->ClassID() == metalShaderClassID ? 1 : 0);
    WriteFloat(chunkFile, shader ? shader->GetSpecularLevel(t) : 0.0f);
    WriteFloat(chunkFile, shader ? shader->GetGlossiness(t) : 0.0f);
    WriteMapChannel(chunkFile, material, ID_BU, t);
    WriteMapChannel(chunkFile, material, ID_RL, t);
    WriteMapChannel(chunkFile, material, ID_DP, t);

    // Filter and opacity share their fields: the opacity amount sits between filter state and texture.
    WriteInt(chunkFile, ReadChannel(material, ID_FI, t).state);
    WriteFloat(chunkFile, ReadChannel(material, ID_OP, t).amount);
    WriteTextureReference(chunkFile, material, ID_FI);
    WriteInt(chunkFile, ReadChannel(material, ID_OP, t).state);
    WriteTextureReference(chunkFile, material, ID_OP);

    const bool selfIllumColorOn = shader && shader->IsSelfIllumClrOn();
    const Channel selfIllum = ReadChannel(material, ID_SI, t);
    WriteColor(chunkFile, selfIllumColorOn ? shader->GetSelfIllumClr(t) : material->GetDiffuse(t));
    WriteFloat(chunkFile, selfIllumColorOn ? 1.0f : material->GetSelfIllum(t));
    WriteFloat(chunkFile, selfIllum.state == MAP_ON ? selfIllum.amount : 0.0f);
    WriteInt(chunkFile, selfIllum.state);
    WriteTextureReference(chunkFile, material, ID_SI);

    chunkFile.EndChunk();
}

int WriteTextureReference(ChunkFile& chunkFile, StdMat2* material, int standardMapID) {
    const int channel = material->StdIDToChannel(standardMapID);
    Texmap* map =
        channel >= 0 && material->GetMapState(channel) >= MAP_OFF ? material->GetSubTexmap(channel) : nullptr;
    if (!map || map->ClassID() != Class_ID(BMTEX_CLASS_ID, 0)) {
        chunkFile.Write("", 1);
        return 0;
    }
    const char* name = static_cast<BitmapTex*>(map)->GetMapName();
    chunkFile.Write(name, static_cast<int>(strlen(name)) + 1);
    return 1;
}
