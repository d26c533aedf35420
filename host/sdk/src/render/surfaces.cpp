// Surfaces from materials (surfaces.h).
#include "surfaces.h"

namespace {

Surface SurfaceOfStandard(StdMat2* material, TimeValue t, TextureCache& textures) {
    Surface surface;
    surface.diffuse = material->GetDiffuse(t);
    int channel = material->StdIDToChannel(ID_DI);
    // Without a usable diffuse map channel, the surface is the plain diffuse colour with no
    // texture.
    if (channel < 0 || material->GetMapState(channel) != 2)
        return surface;
    Texmap* map = material->GetSubTexmap(channel);
    if (!map || map->ClassID() != Class_ID(BMTEX_CLASS_ID, 0))
        return surface;
    // The amount is read before the lookup, so it is set even when the bitmap cannot be read.
    surface.amount = material->GetTexmapAmt(channel, t);
    surface.texture = textures.Find(static_cast<BitmapTex*>(map)->GetMapName());
    // A null from Find marks the bitmap unreadable, which the rasterizer paints magenta and unlit.
    surface.missingTexture = surface.texture == nullptr;
    return surface;
}

Surface SurfaceOf(Mtl* material, TimeValue t, TextureCache& textures) {
    // At most 16 levels of nested materials are followed; deeper nesting falls back to grey.
    for (int depth = 0; material && depth < 16; ++depth) {
        Class_ID id = material->ClassID();
        if (id == Class_ID(DMTL_CLASS_ID, 0))
            return SurfaceOfStandard(static_cast<StdMat2*>(material), t, textures);
        if (id != Class_ID(DOUBLESIDED_CLASS_ID, 0) && id != Class_ID(BLEND_CLASS_ID, 0) &&
            id != Class_ID(MULTI_CLASS_ID, 0))
            break;
        // A wrapper with no sub-materials ends the walk with null, giving grey.
        material = material->NumSubMtls() > 0 ? material->GetSubMtl(0) : nullptr;
    }
    return Surface();
}

} // namespace

NodeSurfaces::NodeSurfaces(Mtl* material, TimeValue t, TextureCache& textures) {
    if (material && material->ClassID() == Class_ID(MULTI_CLASS_ID, 0)) {
        for (int i = 0; i < material->NumSubMtls(); ++i)
            bySlot.push_back(SurfaceOf(material->GetSubMtl(i), t, textures));
    }
    // Without a Multi/Sub-Object material, or with one that has no sub-materials, a single slot is
    // made, so bySlot is never empty.
    if (bySlot.empty())
        bySlot.push_back(SurfaceOf(material, t, textures));
}

const Surface& NodeSurfaces::ForMaterialId(int matId) const {
    // Each ID picks a slot modulo the count: with 3 slots, ID 5 picks slot 2.
    return bySlot[size_t(matId) % bySlot.size()];
}
