/*
 * Runs the painter's default work on one exchange file through PaintWork, which PaintExchange
 * creates as a temporary and runs once. Run reads the scene, reads the materials' diffuse
 * textures, unwraps the scene into a per-material atlas, paints one PNG per material and chosen
 * channel, and writes the return file. Each step uses the members the step before it filled.
 * Progress is reported as a share of the work from 0 to 1. When painting or writing the return
 * file fails, the destructor deletes every PNG recorded in the result.
 */
#include "painter/core/paint_job.h"

#include "painter/core/exchange_scene.h"
#include "painter/core/return_file.h"
#include "painter/core/uv_atlas.h"

#include "quillex/exchange/chunk_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <list>
#include <map>
#include <unordered_map>

namespace {

// One paintable map channel; the table's order is the order in which each material's maps are
// painted.
struct Channel {
    MapKind kind;
    unsigned option; // bit of PainterOptions::maps; 0 for the diffuse map, always painted
    const char* name;
};
const Channel channels[] = {{MapKind::Diffuse, 0, "diffuse"},
                            {MapKind::Specular, paintSpecular, "specular"},
                            {MapKind::Bump, paintBump, "bump"},
                            {MapKind::Opacity, paintOpacity, "opacity"},
                            {MapKind::SelfIllumination, paintSelfIllumination, "selfillum"}};

// Clamps a colour component to 0..1: 1.4 gives 1 and -0.2 gives 0.
double Unit(float value) {
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

// The material is its zero-based place in the scene, written from 1: folder "C:\s\", exchange 3,
// material 0 and "diffuse" give "C:\s\qmpaint_3_m1_diffuse.png".
std::string TexturePath(const std::string& folder, int exchange, size_t material, const char* channel) {
    return folder + "qmpaint_" + std::to_string(exchange) + "_m" + std::to_string(material + 1) + "_" +
           channel + ".png";
}

// The smallest exchange number from 1 that no file "qmpaint_<n>_..." of the folder uses, so that the
// textures of earlier exchanges, which their scenes still show, are never overwritten.
int FreeExchangeNumber(const std::string& folder) {
    std::set<long> used;
    std::error_code failed;
    const std::string prefix = "qmpaint_";
    // With the error_code overload, a folder that cannot be listed yields no entries and the
    // number falls back to 1; an empty folder means the current directory, which is what FolderOf
    // returns for a bare file name.
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? std::string(".") : folder, failed)) {
        const std::string name = entry.path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0)
            continue;
        char* end = nullptr;
        // Only a number followed by '_' counts: "qmpaint_12_m1_diffuse.png" adds 12, while
        // "qmpaint_x.png" is skipped.
        const long n = std::strtol(name.c_str() + prefix.size(), &end, 10);
        if (end && *end == '_')
            used.insert(n);
    }
    // Takes the first gap from 1: used numbers 1, 2 and 4 give 3.
    int n = 1;
    while (used.count(n))
        ++n;
    return n;
}

// Changed values keep the material's look: lighter diffuse, a specular colour of the same hue, a
// glow of half the diffuse colour.
void SetValues(const ExchangeMaterial& material, unsigned values, ReturnMaterial& m) {
    // For a diffuse component of 0.5 this gives diffuse 0.6, specular 0.85 and self-illumination
    // 0.25. Each group ORs its bits into changeMask, so the material records which of its values
    // were set.
    const float* c = material.diffuse;
    if (values & returnColours) {
        m.changeMask |= RETURN_DIFFUSE_COLOR | RETURN_SPECULAR_COLOR;
        for (int i = 0; i < 3; ++i) {
            m.diffuseColour[i] = 0.8f * c[i] + 0.2f;
            m.specularColour[i] = 0.3f * c[i] + 0.7f;
        }
    }
    if (values & returnShininess) {
        m.changeMask |= RETURN_SPECULAR_LEVEL | RETURN_GLOSSINESS;
        m.specularLevel = 0.6f;
        m.glossiness = 0.45f;
    }
    if (values & returnShading) { // the other shading: metal for Blinn, Blinn for metal
        m.changeMask |= RETURN_METAL_SHADING;
        m.metalShading = material.metal ? 0 : 1;
    }
    if (values & returnSelfIllumination) {
        m.changeMask |= RETURN_SELF_ILLUM_COLOR | RETURN_SELF_ILLUM_AMOUNT;
        for (int i = 0; i < 3; ++i)
            m.selfIllumColour[i] = 0.5f * c[i];
        m.selfIllumAmount = 0.3f;
    }
}

// Puts a painted file on its channel, switched on, at full amount where the channel has one (bump
// at a third, as full bumps look like cracks).
void SetMap(MapKind kind, const std::string& file, ReturnMaterial& m) {
    switch (kind) {
    case MapKind::Diffuse:
        m.changeMask |= RETURN_DIFFUSE_FILE | RETURN_DIFFUSE_SWITCH;
        m.diffuseSwitch = 1, m.diffuseFile = file;
        break;
    case MapKind::Specular:
        m.changeMask |= RETURN_SPECULAR_FILE | RETURN_SPECULAR_SWITCH | RETURN_SPECULAR_AMOUNT;
        m.specularSwitch = 1, m.specularFile = file, m.specularAmount = 1;
        break;
    case MapKind::Bump:
        m.changeMask |= RETURN_BUMP_FILE | RETURN_BUMP_SWITCH | RETURN_BUMP_AMOUNT;
        m.bumpSwitch = 1, m.bumpFile = file, m.bumpAmount = 0.3f;
        break;
    case MapKind::Opacity:
        m.changeMask |= RETURN_OPACITY_FILE | RETURN_OPACITY_SWITCH;
        m.opacitySwitch = 1, m.opacityFile = file;
        break;
    case MapKind::SelfIllumination:
        m.changeMask |= RETURN_SELF_ILLUM_FILE | RETURN_SELF_ILLUM_SWITCH | RETURN_SELF_ILLUM_MAP_AMOUNT;
        m.selfIllumSwitch = 1, m.selfIllumFile = file, m.selfIllumMapAmount = 1;
        break;
    }
}

// Holds the state of one run of the default work. It keeps references to the caller's options,
// result, error and progress, so these must outlive it. The private steps rely on the members that
// the steps before them in Run have filled.
class PaintWork {
  public:
    PaintWork(const PainterOptions& options, PaintResult& result, std::string& error,
              const PaintProgress& progress)
        : options(options), result(result), error(error), progress(progress) {}

    // Only a failure while painting or writing the return file removes the PNGs. A failure while
    // reading the exchange file leaves failed false, and no PNG exists at that point.
    ~PaintWork() {
        if (failed)
            for (const std::string& texture : result.textures)
                remove(texture.c_str());
    }

    int Run(const std::string& exchangePath, const std::string& returnPath) {
        Report("reading the exchange file", 0);
        if (!ReadExchangeScene(exchangePath.c_str(), scene, error))
            return 0;
        Report("reading the materials' textures", 0.03);
        AtlasOptions atlasOptions;
        atlasOptions.textureSize = options.textureSize;
        // Converts mebibytes to bytes: the default 64 gives 67108864.
        atlasOptions.budgetBytes = static_cast<size_t>(options.textureBudgetMiB) << 20;
        atlasOptions.unwrapAll = options.unwrap == UnwrapChoice::AllMeshes;
        // This must run before UnwrapScene, because it puts the texel counts of the carried
        // textures into atlasOptions.
        ReadCarriedTextures(atlasOptions);
        Report("laying out texture charts", 0.05);
        atlas = UnwrapScene(scene, atlasOptions);
        result.textureBytes = atlas.textureBytes;
        // A group marked kept keeps its existing layout, so only new layouts add to the chart
        // count.
        for (const AtlasGroup& group : atlas.groups)
            result.charts += group.kept ? 0 : static_cast<int>(group.charts.size());
        // failed also drives the destructor, so a painting failure removes the PNGs already
        // written.
        failed = !PaintTextures(FolderOf(exchangePath));
        if (failed)
            return 0;
        Report("writing the return file", 0.95);
        failed = !WriteReturnFile(returnPath);
        if (failed)
            error = "cannot write the return file " + returnPath;
        return !failed;
    }

  private:
    void Report(const std::string& step, double done, const TextureImage* image = nullptr) const {
        // progress may be empty, which is PaintExchange's default, so it is tested before each
        // call.
        if (progress)
            progress(step, done, image);
    }

    // The textures that the materials' diffuse channels name, each file read once; a material whose
    // file cannot be read starts from its colour.
    void ReadCarriedTextures(AtlasOptions& atlasOptions) {
        // byFile also stores null for an unreadable file, so a second material that names it
        // neither reads it again nor gets a texture.
        std::map<std::string, const SourceTexture*> byFile;
        carried.assign(scene.materials.size(), nullptr);
        for (size_t i = 0; i < scene.materials.size(); ++i) {
            const std::string& file = scene.materials[i].diffuseTexture;
            if (file.empty())
                continue;
            auto found = byFile.find(file);
            if (found == byFile.end()) {
                // sources is a list, so pointers to its textures stay valid as more textures are
                // added.
                SourceTexture& texture = sources.emplace_back();
                found = byFile.emplace(file, texture.Read(file) ? &texture : nullptr).first;
            }
            carried[i] = found->second;
            if (carried[i])
                atlasOptions.carriedTexels[scene.materials[i].key] =
                    static_cast<double>(carried[i]->Width()) * carried[i]->Height();
        }
    }

    int PaintTextures(const std::string& folder) {
        // One number serves the whole run, so every PNG of this exchange shares it.
        const int exchange = FreeExchangeNumber(folder);
        std::vector<const Channel*> painted;
        // The diffuse channel has option 0 and is always painted; the others are painted only when
        // their bit is set in options.maps.
        for (const Channel& channel : channels)
            if (channel.option == 0 || (options.maps & channel.option))
                painted.push_back(&channel);
        const double steps = static_cast<double>(scene.materials.size() * painted.size());
        returned.assign(scene.materials.size(), ReturnMaterial());
        std::unordered_map<uint64_t, const AtlasGroup*> groups;
        for (const AtlasGroup& group : atlas.groups)
            groups.emplace(group.material, &group);
        for (size_t i = 0; i < scene.materials.size(); ++i) {
            const ExchangeMaterial& material = scene.materials[i];
            // Values are set for every material, even one that no face uses, so its returned entry
            // still carries them.
            SetValues(material, options.values, returned[i]);
            const auto group = groups.find(material.key);
            if (group == groups.end())
                continue; // no face uses it: its maps stay as they are
            const MaterialLook look{
                {Unit(material.diffuse[0]), Unit(material.diffuse[1]), Unit(material.diffuse[2])},
                carried[i]};
            for (const Channel* channel : painted) {
                const std::string path = TexturePath(folder, exchange, i, channel->name);
                // The length is checked before painting, because WriteReturnMaterial refuses a
                // file name longer than this and the painted texture would be lost.
                if (path.size() > CHUNK_STRING_LIMIT) {
                    error = "the texture path " + path + " is longer than " +
                            std::to_string(CHUNK_STRING_LIMIT) + " characters";
                    return 0;
                }
                const double done = 0.1 + 0.85 * (i * painted.size() + (channel - painted[0])) / steps;
                const std::string step =
                    "painting the " + std::string(channel->name) + " map of " + material.name;
                // The callback passes each partial image to progress under this step's name and
                // share of the work.
                const TextureImage image =
                    PaintTexture(scene, atlas, *group->second, look, channel->kind, options.mark,
                                 [&](const TextureImage& partial) { Report(step, done, &partial); });
                if (!WritePng(image, path)) {
                    error = "cannot write the texture " + path;
                    return 0;
                }
                // The path is recorded only after its PNG is written, so the destructor removes
                // only files that exist.
                result.textures.push_back(path);
                result.textureSizes.push_back(image.size);
                SetMap(channel->kind, path, returned[i]);
            }
        }
        return 1;
    }

    int WriteReturnFile(const std::string& returnPath) {
        ChunkFile file;
        if (!file.Open(returnPath.c_str(), ChunkFile::ForWriting))
            return 0;
        int written = 1;
        // atlas.uvw is indexed by the same mesh index as scene.meshes.
        for (size_t m = 0; m < scene.meshes.size(); ++m) {
            const ExchangeMesh& mesh = scene.meshes[m];
            if (mesh.faces.empty())
                continue; // nothing to lay out: the mesh keeps its coordinates
            // The &= keeps writing after a failed chunk so that Close still runs; the result is
            // the AND of every chunk and of Close.
            written &= WriteReturnUV(file, mesh.key, mesh.name, atlas.uvw[m]);
            ++result.meshes;
            result.faces += static_cast<int>(mesh.faces.size());
        }
        for (size_t i = 0; i < scene.materials.size(); ++i) {
            written &=
                WriteReturnMaterial(file, scene.materials[i].key, scene.materials[i].name, returned[i]);
            ++result.materials;
        }
        return file.Close() && written;
    }

    const PainterOptions& options;
    PaintResult& result;
    std::string& error;
    const PaintProgress& progress;
    ExchangeScene scene;
    std::list<SourceTexture> sources;          // each file named by a material, read once
    std::vector<const SourceTexture*> carried; // per material, null without a readable texture
    SceneAtlas atlas;
    std::vector<ReturnMaterial> returned;
    bool failed = false;
};

} // namespace

// Keeps everything up to the last '\' or '/': "C:\a\b.qex" gives "C:\a\", and "b.qex" gives an
// empty string.
std::string FolderOf(const std::string& path) {
    const size_t separator = path.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

int PaintExchange(const std::string& exchangePath, const std::string& returnPath,
                  const PainterOptions& options, PaintResult& result, std::string& error,
                  const PaintProgress& progress) {
    // The temporary's destructor runs right after Run, so a failed run's PNGs are removed before
    // this function returns.
    return PaintWork(options, result, error, progress).Run(exchangePath, returnPath);
}
