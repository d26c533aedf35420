#include "painter/core/return_file.h"

#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"

#include <bit>

// Payload fields are little-endian and are written as they lie in memory.
static_assert(std::endian::native == std::endian::little, "the painter runs on little-endian machines");

namespace {

const int cornersPerFace = 9;

std::string ChunkName(const std::string& name) {
    return name.substr(0, returnFileNameLimit);
}

// Appends fields to a payload that is written with one call.
class Payload {
  public:
    template <class T> Payload& operator<<(const T& value) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(&value);
        data.insert(data.end(), bytes, bytes + sizeof value);
        return *this;
    }
    Payload& operator<<(const std::string& text) {
        data.insert(data.end(), text.c_str(), text.c_str() + text.size() + 1);
        return *this;
    }
    int WriteTo(ChunkFile& file) const { return file.Write(data.data(), static_cast<int>(data.size())); }

  private:
    std::vector<unsigned char> data;
};

} // namespace

int WriteReturnUV(ChunkFile& file, uint64_t nodeKey, const std::string& name, const std::vector<float>& uvw) {
    const int32_t faces = static_cast<int32_t>(uvw.size() / cornersPerFace);
    int written = file.BeginChunk(CHUNK_RETURN_UV, nodeKey, ChunkName(name).c_str()) && file.Write(&faces, 4);
    // One face per call: the whole array can be larger than one call's 32-bit length.
    for (int32_t i = 0; written && i < faces; ++i)
        written = file.Write(&uvw[cornersPerFace * static_cast<size_t>(i)], cornersPerFace * sizeof(float));
    return file.EndChunk() && written;
}

int WriteReturnMaterial(ChunkFile& file, uint64_t materialKey, const std::string& name,
                        const ReturnMaterial& m) {
    for (const std::string* text : {&m.diffuseFile, &m.specularFile, &m.bumpFile, &m.reflectionFile,
                                    &m.displacementFile, &m.filterFile, &m.opacityFile, &m.selfIllumFile})
        if (text->size() > returnFileNameLimit)
            return 0;
    Payload payload;
    payload << m.changeMask << m.diffuseColour << m.diffuseAmount << m.diffuseSwitch << m.diffuseFile
            << m.specularColour << m.specularAmount << m.specularSwitch << m.specularFile << m.metalShading
            << m.specularLevel << m.glossiness << m.bumpSwitch << m.bumpAmount << m.bumpFile
            << m.reflectionSwitch << m.reflectionAmount << m.reflectionFile << m.displacementSwitch
            << m.displacementAmount << m.displacementFile << m.filterSwitch << m.filterAmount << m.filterFile
            << m.opacitySwitch << m.opacityFile << m.selfIllumColour << m.selfIllumAmount
            << m.selfIllumMapAmount << m.selfIllumSwitch << m.selfIllumFile;
    int written =
        file.BeginChunk(CHUNK_RETURN_MATERIAL, materialKey, ChunkName(name).c_str()) && payload.WriteTo(file);
    return file.EndChunk() && written;
}
