/*
 * Builds materials from JSON descriptions. AddTable registers each named entry, Named and
 * ReadUnused read entries through that table, and ReadSub reads a reference by name or an inline
 * description. Read dispatches on "kind", reading standard materials with their maps or container
 * materials whose sub-materials recurse through ReadSub. A depth counter shared by the nested
 * calls bounds that recursion. Each new material and texture goes through build.Keep before it is
 * used.
 */
#include "material_description.h"

#include "file_paths.h"
#include "scene_names.h"
#include "system_text.h"

namespace hostscene {

void MaterialReader::AddTable(const Value& materials) {
    if (!materials.Present())
        return;
    // Each entry must be an object with a string name. The entry itself is stored and read later,
    // not here.
    for (size_t i = 0; i < materials.Size(); i++)
        table.Add(materials.At(i).Require("name").String(), materials.At(i));
}

Mtl* MaterialReader::Named(const Value& ref) {
    // The reference must be a string. Read is handed to the table as the way to turn a stored
    // entry into a material.
    return table.Get(ref.String(), ref, [this](const Value& v) { return Read(v); });
}

void MaterialReader::ReadUnused() {
    table.ReadAll([this](const Value& v) { return Read(v); });
}

Mtl* MaterialReader::ReadSub(const Value& v) {
    // null leaves the slot empty, a string names a table entry, and anything else is read as an
    // inline description.
    if (v.IsNull())
        return nullptr;
    return v.IsString() ? Named(v) : Read(v);
}

Mtl* MaterialReader::Read(const Value& v) {
    // depth counts the Read calls in progress. Testing before Level increments it allows exactly
    // MaxMaterialDepth nested levels.
    if (depth == MaxMaterialDepth)
        v.Fail("materials nest deeper than " + std::to_string(MaxMaterialDepth) + " levels");
    struct Level {
        int& depth;
        // Increments on entry, and the destructor restores the count when Read returns or is left
        // by an exception.
        explicit Level(int& depth) : depth(++depth) {}
        ~Level() { --depth; }
    } level(depth);
    std::string kind = v.Require("kind").String();
    Mtl* mtl = nullptr;
    if (kind == "standard") {
        // Each kind allows only its own keys, so an unknown or misplaced key fails with the list
        // of allowed ones.
        v.OnlyKeys({"name", "kind", "diffuse", "specular", "ambient", "selfIllum", "selfIllumColor", "shader",
                    "specularLevel", "glossiness", "maps"});
        StdMat2* standard = build.Keep(NewDefaultStdMat());
        ReadStandard(standard, v);
        mtl = standard;
    } else if (kind == "multi" || kind == "doubleSided" || kind == "blend") {
        v.OnlyKeys({"name", "kind", "subs"});
        Value subs = v["subs"];
        if (kind == "multi")
            mtl = build.Keep(NewMultiMtl(subs.Present() ? int(subs.Size()) : 0));
        else
            mtl = build.Keep(kind == "blend" ? NewBlendMtl() : NewDoubleSidedMtl());
        ReadSubs(mtl, subs);
    } else {
        v["kind"].Fail("unknown material kind \"" + kind +
                       "\" (known kinds: standard, multi, doubleSided, blend)");
    }
    // The name is set after the material is built, converted from UTF-8 to the system's text
    // encoding.
    if (v["name"].Present())
        mtl->SetName(CStr(Utf8ToSystemText(v["name"].String()).c_str()));
    return mtl;
}

void MaterialReader::ReadSubs(Mtl* mtl, const Value& subs) {
    if (!subs.Present())
        return;
    // More entries than slots fails. Fewer entries leave the remaining slots as they were.
    if (subs.Size() > size_t(mtl->NumSubMtls()))
        subs.Fail("this material has " + std::to_string(mtl->NumSubMtls()) + " sub-materials");
    for (size_t i = 0; i < subs.Size(); i++)
        mtl->SetSubMtl(int(i), ReadSub(subs.At(i)));
}

void MaterialReader::ReadStandard(StdMat2* mtl, const Value& v) {
    // The shader first: it decides the channel layout and holds the shader's own values.
    if (Value shader = v["shader"]; shader.Present()) {
        std::string name = shader.String();
        if (name != "blinn" && name != "metal")
            shader.Fail("unknown shader \"" + name + "\" (known shaders: blinn, metal)");
        // Any shader name other than blinn or metal has already failed, so only these two can be
        // set.
        mtl->SetShading(name == "metal" ? SHADE_METAL : SHADE_BLINN);
    }
    if (v["diffuse"].Present())
        mtl->SetDiffuse(v["diffuse"].Colour(), 0);
    if (v["specular"].Present())
        mtl->SetSpecular(v["specular"].Colour(), 0);
    if (v["ambient"].Present())
        mtl->SetAmbient(v["ambient"].Colour(), 0);
    // Self-illumination and glossiness take 0 to 1, and specularLevel takes 0 to 10; out-of-range
    // values fail naming the key.
    if (v["selfIllum"].Present())
        mtl->SetSelfIllum(v["selfIllum"].Float(0.0f, 1.0f), 0);
    if (v["selfIllumColor"].Present()) {
        // Colour self-illumination is switched on before its colour is set.
        mtl->GetShader()->SetSelfIllumClrOn(TRUE);
        mtl->GetShader()->SetSelfIllumClr(v["selfIllumColor"].Colour(), 0);
    }
    if (v["specularLevel"].Present())
        mtl->GetShader()->SetSpecularLevel(v["specularLevel"].Float(0.0f, 10.0f), 0);
    if (v["glossiness"].Present())
        mtl->GetShader()->SetGlossiness(v["glossiness"].Float(0.0f, 1.0f), 0);
    if (Value maps = v["maps"]; maps.Present()) {
        maps.OnlyKeys({"ambient", "diffuse", "specular", "shininess", "shininessStrength", "selfIllumination",
                       "opacity", "filter", "bump", "reflection", "refraction", "displacement"});
        // Maps are read in the order of mapChannelNames. Keys outside the allowed list have
        // already failed.
        for (const NamedValue& channel : mapChannelNames)
            if (maps[channel.name].Present())
                ReadMap(mtl, channel.value, maps[channel.name]);
    }
}

void MaterialReader::ReadMap(StdMat2* mtl, int stdID, const Value& v) {
    v.OnlyKeys({"texture", "file", "enabled", "amount"});
    // The channel depends on the shader set earlier; a negative result means this shader lacks the
    // channel.
    int channel = mtl->StdIDToChannel(stdID);
    if (channel < 0)
        v.Fail("the material's shader has no such channel");
    std::string kind = v.Require("texture").String();
    Texmap* map = nullptr;
    if (kind == "bitmap") {
        BitmapTex* bitmap = build.Keep(NewDefaultBitmapTex());
        // The file is resolved against the reader's folder.
        bitmap->SetMapName(ResolvePath(folder, v.Require("file").String()).c_str());
        map = bitmap;
    } else if (kind == "checker") {
        if (v["file"].Present())
            v["file"].Fail("a checker has no file");
        map = build.Keep(NewCheckerTex());
    } else {
        v["texture"].Fail("unknown texture \"" + kind + "\" (known textures: bitmap, checker)");
    }
    mtl->SetSubTexmap(channel, map);
    // A map is enabled unless "enabled" says otherwise; amount is set only when given and must lie
    // in 0 to 1.
    mtl->EnableMap(channel, v["enabled"].Present() ? v["enabled"].Bool() : TRUE);
    if (v["amount"].Present())
        mtl->SetTexmapAmt(channel, v["amount"].Float(0.0f, 1.0f), 0);
}

} // namespace hostscene
