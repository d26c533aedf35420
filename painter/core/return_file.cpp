/*
 * Writes two kinds of return-file chunk through ChunkFile: one mesh's new texture coordinates and
 * one material's changes. Each function begins a chunk, writes its payload and always ends the
 * chunk, returning 1 only when every step succeeded. A material's payload is built in memory by
 * Payload: the change mask first, then every field in the order of RETURN_MATERIAL_FIELDS. The
 * finished payload is written with one call.
 */
#include "painter/core/return_file.h"

#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"

#include <bit>

// Payload fields are little-endian and are written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the painter runs on little-endian machines");

namespace {

// Appends fields to a payload that is written with one call.
class Payload {
  public:
    template <class T> Payload& operator<<(const T& value) {
        // Copies the value's bytes as they lie in memory, which the static_assert ties to
        // little-endian order; an array such as a colour is copied whole.
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        data.insert(data.end(), bytes, bytes + sizeof value);
        return *this;
    }
    Payload& operator<<(const std::string& text) {
        // Strings are written with their terminating null byte, so each one's end is marked in the
        // payload.
        data.insert(data.end(), text.c_str(), text.c_str() + text.size() + 1);
        return *this;
    }
    int WriteTo(ChunkFile& file) const { return file.Write(data.data(), static_cast<int>(data.size())); }

  private:
    std::vector<unsigned char> data;
};

// Appends the material's field that the change-mask bit names.
void AppendField(Payload& payload, const ReturnMaterial& m, ReturnMaterialBit bit) {
    // Each case appends one field's raw bytes; a bit with no case appends nothing.
    switch (bit) {
    case RETURN_DIFFUSE_COLOR:
        payload << m.diffuseColour;
        break;
    case RETURN_DIFFUSE_AMOUNT:
        payload << m.diffuseAmount;
        break;
    case RETURN_DIFFUSE_SWITCH:
        payload << m.diffuseSwitch;
        break;
    case RETURN_DIFFUSE_FILE:
        payload << m.diffuseFile;
        break;
    case RETURN_SPECULAR_COLOR:
        payload << m.specularColour;
        break;
    case RETURN_SPECULAR_AMOUNT:
        payload << m.specularAmount;
        break;
    case RETURN_SPECULAR_SWITCH:
        payload << m.specularSwitch;
        break;
    case RETURN_SPECULAR_FILE:
        payload << m.specularFile;
        break;
    case RETURN_METAL_SHADING:
        payload << m.metalShading;
        break;
    case RETURN_SPECULAR_LEVEL:
        payload << m.specularLevel;
        break;
    case RETURN_GLOSSINESS:
        payload << m.glossiness;
        break;
    case RETURN_BUMP_SWITCH:
        payload << m.bumpSwitch;
        break;
    case RETURN_BUMP_AMOUNT:
        payload << m.bumpAmount;
        break;
    case RETURN_BUMP_FILE:
        payload << m.bumpFile;
        break;
    case RETURN_REFLECTION_SWITCH:
        payload << m.reflectionSwitch;
        break;
    case RETURN_REFLECTION_AMOUNT:
        payload << m.reflectionAmount;
        break;
    case RETURN_REFLECTION_FILE:
        payload << m.reflectionFile;
        break;
    case RETURN_DISPLACEMENT_SWITCH:
        payload << m.displacementSwitch;
        break;
    case RETURN_DISPLACEMENT_AMOUNT:
        payload << m.displacementAmount;
        break;
    case RETURN_DISPLACEMENT_FILE:
        payload << m.displacementFile;
        break;
    case RETURN_FILTER_SWITCH:
        payload << m.filterSwitch;
        break;
    case RETURN_FILTER_AMOUNT:
        payload << m.filterAmount;
        break;
    case RETURN_FILTER_FILE:
        payload << m.filterFile;
        break;
    case RETURN_OPACITY_SWITCH:
        payload << m.opacitySwitch;
        break;
    case RETURN_OPACITY_FILE:
        payload << m.opacityFile;
        break;
    case RETURN_SELF_ILLUM_COLOR:
        payload << m.selfIllumColour;
        break;
    case RETURN_SELF_ILLUM_AMOUNT:
        payload << m.selfIllumAmount;
        break;
    case RETURN_SELF_ILLUM_MAP_AMOUNT:
        payload << m.selfIllumMapAmount;
        break;
    case RETURN_SELF_ILLUM_SWITCH:
        payload << m.selfIllumSwitch;
        break;
    case RETURN_SELF_ILLUM_FILE:
        payload << m.selfIllumFile;
        break;
    }
}

} // namespace

int WriteReturnUV(ChunkFile& file, uint64_t nodeKey, const std::string& name, const std::vector<float>& uvw) {
    // Counts whole faces only: the integer division drops any floats after the last full face.
    const int32_t faces = static_cast<int32_t>(uvw.size() / UV_FLOATS_PER_FACE);
    // The face count goes ahead of the coordinates as a 4-byte int32.
    int written = file.BeginChunk(CHUNK_RETURN_UV, nodeKey, name.c_str()) && file.Write(&faces, 4);
    // One face per call: the whole array can be larger than one call's 32-bit length.
    for (int32_t i = 0; written && i < faces; ++i)
        written = file.Write(&uvw[UV_FLOATS_PER_FACE * static_cast<size_t>(i)], UV_BYTES_PER_FACE);
    // EndChunk runs even after a failed write, so the chunk is closed either way.
    return file.EndChunk() && written;
}

int WriteReturnMaterial(ChunkFile& file, uint64_t materialKey, const std::string& name,
                        const ReturnMaterial& m) {
    // Checked before the chunk begins, so a file name longer than CHUNK_STRING_LIMIT writes no
    // chunk at all and returns 0.
    for (const std::string* text : {&m.diffuseFile, &m.specularFile, &m.bumpFile, &m.reflectionFile,
                                    &m.displacementFile, &m.filterFile, &m.opacityFile, &m.selfIllumFile})
        if (text->size() > CHUNK_STRING_LIMIT)
            return 0;
    Payload payload;
    payload << m.changeMask;
    // Every field in the table is appended, whether or not its bit is set in changeMask.
    for (const ReturnMaterialField& field : RETURN_MATERIAL_FIELDS)
        AppendField(payload, m, field.bit);
    int written = file.BeginChunk(CHUNK_RETURN_MATERIAL, materialKey, name.c_str()) && payload.WriteTo(file);
    return file.EndChunk() && written;
}
