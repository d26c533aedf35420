// Scene-file data of the built-in materials and textures. Sub-materials and maps are references,
// which the scene file stores itself; names likewise.
#include "chunk_stream.h"
#include "materials.h"

namespace {
// Saved files carry these IDs, and Load matches on them, so a changed value no longer reads files
// written with the old one.
enum : USHORT {
    SUBMTL_COUNT_CHUNK = 0x0155,
    STDMAT_CHUNK = 0x0150,
    STDMAT_SLOTS_CHUNK = 0x0151,
    BITMAP_NAME_CHUNK = 0x0160,
    BITMAP_DISPLAY_CHUNK = 0x0161,
    CHECKER_CHUNK = 0x0170,
};

// More sub-materials than any scene needs; a larger count marks a damaged file.
constexpr int maxSubMaterials = 1000;

// Written and read as raw bytes of sizeof(StdMatRecord), so field order, types and padding are the
// chunk's layout in the file.
struct StdMatRecord {
    Color diffuse, specular, ambient;
    float selfIllum;
    int shading;
    float specularLevel, glossiness;
    int selfIllumClrOn;
    Color selfIllumClr;
};

struct SlotRecord {
    int enabled;
    float amount;
};
} // namespace

IOResult Mtl::Save(ISave* isave) {
    // Only the count is stored; this counts the slots the references fill on load.
    WriteChunk(isave, SUBMTL_COUNT_CHUNK, &numSubs, sizeof(numSubs));
    return IO_OK;
}

IOResult Mtl::Load(ILoad* iload) {
    // Unknown chunks are skipped by returning true.
    return ForEachChunk(iload, [&](USHORT id) {
        int n;
        if (id != SUBMTL_COUNT_CHUNK)
            return true;
        // A count that cannot be read, or lies outside 0..1000, makes the callback report failure.
        // For example, 5000 is rejected before SetNumSubMtls could allocate it.
        if (!ReadValue(iload, n) || n < 0 || n > maxSubMaterials)
            return false;
        SetNumSubMtls(n);
        return true;
    });
}

IOResult StdMat2::Save(ISave* isave) {
    Shader* sh = shader;
    // Without shaders the shader fields are saved as 0, false and a default Color, so the record
    // keeps its size.
    StdMatRecord r{diffuse,
                   specular,
                   ambient,
                   selfIllum,
                   shading,
                   sh ? sh->GetSpecularLevel(0) : 0.0f,
                   sh ? sh->GetGlossiness(0) : 0.0f,
                   sh && sh->IsSelfIllumClrOn(),
                   sh ? sh->GetSelfIllumClr(0) : Color()};
    WriteChunk(isave, STDMAT_CHUNK, &r, sizeof(r));
    // One enabled/amount pair per slot in standard-ID order; enabled is written as exactly 0 or 1.
    SlotRecord records[NTEXMAPS];
    for (int i = 0; i < NTEXMAPS; i++)
        records[i] = SlotRecord{slots[i].enabled ? 1 : 0, slots[i].amount};
    WriteChunk(isave, STDMAT_SLOTS_CHUNK, records, sizeof(records));
    return IO_OK;
}

IOResult StdMat2::Load(ILoad* iload) {
    return ForEachChunk(iload, [&](USHORT id) {
        if (id == STDMAT_CHUNK) {
            StdMatRecord r;
            if (!ReadValue(iload, r))
                return false;
            diffuse = r.diffuse;
            specular = r.specular;
            ambient = r.ambient;
            selfIllum = r.selfIllum;
            // SetShading runs before the shader values are applied, so it rebuilds missing shaders
            // and picks the kind from the file; the values then land on that shader.
            SetShading(r.shading);
            if (shader) {
                shader->SetSpecularLevel(r.specularLevel, 0);
                shader->SetGlossiness(r.glossiness, 0);
                shader->SetSelfIllumClrOn(r.selfIllumClrOn != 0);
                shader->SetSelfIllumClr(r.selfIllumClr, 0);
            }
        } else if (id == STDMAT_SLOTS_CHUNK) {
            SlotRecord records[NTEXMAPS];
            if (!ReadValue(iload, records))
                return false;
            for (int i = 0; i < NTEXMAPS; i++) {
                // Any non-zero stored value reads as enabled.
                slots[i].enabled = records[i].enabled != 0;
                slots[i].amount = records[i].amount;
            }
        }
        return true;
    });
}

IOResult BitmapTex::Save(ISave* isave) {
    isave->BeginChunk(BITMAP_NAME_CHUNK);
    isave->WriteCString(mapName.data());
    isave->EndChunk();
    int display = texDisplay ? 1 : 0;
    WriteChunk(isave, BITMAP_DISPLAY_CHUNK, &display, sizeof(display));
    return IO_OK;
}

IOResult BitmapTex::Load(ILoad* iload) {
    return ForEachChunk(iload, [&](USHORT id) {
        if (id == BITMAP_NAME_CHUNK) {
            char* name = nullptr;
            // The chunk's string is read into name; a failed read fails the load.
            if (iload->ReadCStringChunk(&name) != IO_OK)
                return false;
            mapName = name;
        } else if (id == BITMAP_DISPLAY_CHUNK) {
            int display;
            if (!ReadValue(iload, display))
                return false;
            // Any non-zero value turns the display on.
            texDisplay = display != 0;
        }
        return true;
    });
}

IOResult CheckerTex::Save(ISave* isave) {
    Color colors[2] = {color1, color2};
    WriteChunk(isave, CHECKER_CHUNK, colors, sizeof(colors));
    return IO_OK;
}

IOResult CheckerTex::Load(ILoad* iload) {
    using Colors = Color[2];
    // The alias lets the two-colour array be read as one record of the checker chunk.
    return LoadRecord<Colors>(iload, CHECKER_CHUNK, [&](const Colors& colors) {
        color1 = colors[0];
        color2 = colors[1];
    });
}
