// Materials and textures: sub-material lists, the Standard material's shaders and map channels,
// compound materials, bitmap and checker textures.
#include "materials.h"
#include "undo_records.h"

#include <algorithm>

namespace {
// Standard map IDs of the metal shader's channels, in channel order.
const int metalChannels[] = {ID_AM, ID_DI, ID_SH, ID_SS, ID_SI, ID_OP, ID_FI, ID_BU, ID_RL, ID_RR, ID_DP};
// The table's entry count, 11, is also the metal shader's channel count.
const int numMetalChannels = int(sizeof(metalChannels) / sizeof(metalChannels[0]));
} // namespace

// Standard IDs outside 0..NTEXMAPS-1 give -1. Blinn uses the standard ID as its channel. Metal
// uses the ID's position in metalChannels, so ID_SH becomes channel 2, and any ID absent from the
// table gives -1.
int StdShader::StdIDToChannel(int stdID) {
    if (stdID < 0 || stdID >= NTEXMAPS)
        return -1;
    if (!metal)
        return stdID;
    const int* found = std::find(metalChannels, metalChannels + numMetalChannels, stdID);
    return found == metalChannels + numMetalChannels ? -1 : int(found - metalChannels);
}

// The inverse of StdIDToChannel. Valid channels are 0..10 for metal and 0..NTEXMAPS-1 for Blinn;
// anything else gives -1.
int StdShader::ChannelToStdID(int channel) {
    if (channel < 0 || channel >= (metal ? numMetalChannels : NTEXMAPS))
        return -1;
    return metal ? metalChannels[channel] : channel;
}

void BitmapTex::SetMapName(const char* name, bool) {
    // The old value is recorded before it is overwritten, so undo can restore it. The same order
    // holds in every setter below.
    HoldValue(this, mapName);
    mapName = name;
}

void BitmapTex::ActivateTexDisplay(BOOL onOff) {
    HoldValue(this, texDisplay);
    texDisplay = onOff;
}

void Shader::SetSpecularLevel(float v, TimeValue) {
    HoldValue(this, specularLevel);
    specularLevel = v;
}

void Shader::SetGlossiness(float v, TimeValue) {
    HoldValue(this, glossiness);
    glossiness = v;
}

void Shader::SetSelfIllumClrOn(BOOL on) {
    HoldValue(this, selfIllumClrOn);
    selfIllumClrOn = on;
}

void Shader::SetSelfIllumClr(Color c, TimeValue) {
    HoldValue(this, selfIllumClr);
    selfIllumClr = c;
}

Mtl::~Mtl() {
    // Setting the count to 0 releases every sub-material reference and frees the pointer array.
    SetNumSubMtls(0);
}

Mtl* Mtl::GetSubMtl(int i) {
    return i >= 0 && i < numSubs ? subs[i] : nullptr;
}

void Mtl::SetSubMtl(int i, Mtl* m) {
    // Out-of-range indices are ignored, and a material cannot be made its own sub-material.
    if (i >= 0 && i < numSubs && m != this)
        ReplaceHeldRef(subs[i], m);
}

// Negative counts become 0. For example, going from 3 to 1 releases subs[1] and subs[2] and then
// copies subs[0] into the new array. When growing, the () fills the new entries with null.
void Mtl::SetNumSubMtls(int n) {
    n = std::max(n, 0);
    for (int i = n; i < numSubs; i++)
        ReplaceHeldRef(subs[i], static_cast<Mtl*>(nullptr));
    Mtl** fresh = n ? new Mtl*[n]() : nullptr;
    std::copy(subs, subs + std::min(n, numSubs), fresh);
    delete[] subs;
    subs = fresh;
    numSubs = n;
}

ReferenceTarget* Mtl::GetReference(int i) {
    return GetSubMtl(i);
}

// A target that is not a Mtl becomes null through the cast, which clears that sub-material.
void Mtl::SetReference(int i, ReferenceTarget* rt) {
    SetSubMtl(i, dynamic_cast<Mtl*>(rt));
}

CompoundMtl::CompoundMtl(Class_ID id, const char* className, int numSubs) : id(id), className(className) {
    SetNumSubMtls(numSubs);
}

// Both shaders are made with the material, so that switching the shading never allocates: SetShading
// has no way to report a failure. When either cannot be allocated the material has neither, until a
// later SetShading makes them.
StdMat2::StdMat2() {
    MakeShaders();
}

// The metal shader is only attempted once the Blinn one exists. On failure the Blinn is deleted
// and the current shaders stay as they were. On success Blinn becomes the active shader and metal
// the spare.
bool StdMat2::MakeShaders() {
    Shader* blinn = new StdShader(false);
    Shader* metal = blinn ? new StdShader(true) : nullptr;
    if (!metal) {
        if (blinn)
            blinn->DeleteThis();
        return false;
    }
    ReplaceHeldRef(shader, blinn);
    ReplaceHeldRef(otherShader, metal);
    return true;
}

StdMat2::~StdMat2() {
    // Releases every map reference, then both shaders.
    for (Slot& slot : slots)
        ReplaceHeldRef(slot.map, static_cast<Texmap*>(nullptr));
    ReplaceHeldRef(shader, static_cast<Shader*>(nullptr));
    ReplaceHeldRef(otherShader, static_cast<Shader*>(nullptr));
}

void StdMat2::SetDiffuse(Color c, TimeValue) {
    HoldValue(this, diffuse);
    diffuse = c;
}

void StdMat2::SetSpecular(Color c, TimeValue) {
    HoldValue(this, specular);
    specular = c;
}

void StdMat2::SetAmbient(Color c, TimeValue) {
    HoldValue(this, ambient);
    ambient = c;
}

void StdMat2::SetSelfIllum(float v, TimeValue) {
    HoldValue(this, selfIllum);
    selfIllum = v;
}

// The shaders' setters record their own values; the swap of the two shaders is recorded here.
void StdMat2::SetShading(int mode) {
    // With no shaders (construction failed), the empty pointers are recorded before they are made,
    // so undo can return to the shaderless state. If making them fails again, nothing changes and
    // the mode is not stored.
    if (!shader) {
        HoldHeldRef(this, shader);
        HoldHeldRef(this, otherShader);
        if (!MakeShaders())
            return;
    }
    // Any mode other than SHADE_METAL asks for Blinn. The values are copied onto the spare through
    // its own recording setters before the swap. For example, a Blinn with glossiness 0.4 switched
    // to metal gives a metal shader with 0.4.
    if (static_cast<StdShader*>(shader)->IsMetal() != (mode == SHADE_METAL)) {
        otherShader->SetSpecularLevel(shader->GetSpecularLevel(0), 0);
        otherShader->SetGlossiness(shader->GetGlossiness(0), 0);
        otherShader->SetSelfIllumClrOn(shader->IsSelfIllumClrOn());
        otherShader->SetSelfIllumClr(shader->GetSelfIllumClr(0), 0);
        HoldValue(this, shader);
        HoldValue(this, otherShader);
        std::swap(shader, otherShader);
    }
    // The mode is stored even when no swap was needed.
    HoldValue(this, shading);
    shading = mode;
}

int StdMat2::StdIDToChannel(int stdID) {
    return shader ? shader->StdIDToChannel(stdID) : -1;
}

// Slots are indexed by standard map ID. The channel is translated through the active shader, so
// the same channel number reaches a different slot after a shading switch: metal channel 2 is the
// ID_SH slot. Null when there is no shader or the channel is invalid.
StdMat2::Slot* StdMat2::SlotOf(int channel) {
    int stdID = shader ? shader->ChannelToStdID(channel) : -1;
    return stdID >= 0 && stdID < NTEXMAPS ? &slots[stdID] : nullptr;
}

// 0 means no map, 1 means a map that is turned off, 2 means a map that is turned on.
int StdMat2::GetMapState(int channel) {
    Slot* slot = SlotOf(channel);
    if (!slot || !slot->map)
        return 0;
    return slot->enabled ? 2 : 1;
}

void StdMat2::EnableMap(int channel, BOOL onOff) {
    if (Slot* slot = SlotOf(channel)) {
        HoldValue(this, slot->enabled);
        slot->enabled = onOff;
    }
}

BOOL StdMat2::MapEnabled(int channel) {
    Slot* slot = SlotOf(channel);
    return slot && slot->enabled;
}

float StdMat2::GetTexmapAmt(int channel, TimeValue) {
    Slot* slot = SlotOf(channel);
    return slot ? slot->amount : 0.0f;
}

void StdMat2::SetTexmapAmt(int channel, float amount, TimeValue) {
    if (Slot* slot = SlotOf(channel)) {
        HoldValue(this, slot->amount);
        slot->amount = amount;
    }
}

Texmap* StdMat2::GetSubTexmap(int channel) {
    Slot* slot = SlotOf(channel);
    return slot ? slot->map : nullptr;
}

// Assigning a map turns its slot on. Assigning null clears the map but leaves the enabled flag as
// it was.
void StdMat2::SetSubTexmap(int channel, Texmap* map) {
    Slot* slot = SlotOf(channel);
    if (!slot)
        return;
    HoldHeldRef(this, slot->map);
    ReplaceHeldRef(slot->map, map);
    if (map) {
        HoldValue(this, slot->enabled);
        slot->enabled = TRUE;
    }
}

// References use standard IDs directly, independent of which shader is active.
ReferenceTarget* StdMat2::GetReference(int i) {
    return i >= 0 && i < NTEXMAPS ? slots[i].map : nullptr;
}

void StdMat2::SetReference(int i, ReferenceTarget* rt) {
    if (i >= 0 && i < NTEXMAPS) {
        HoldHeldRef(this, slots[i].map);
        ReplaceHeldRef(slots[i].map, dynamic_cast<Texmap*>(rt));
    }
}

// Gives null rather than a material whose shaders could not be made.
StdMat2* NewDefaultStdMat() {
    StdMat2* material = new StdMat2;
    if (material && !material->GetShader()) {
        material->DeleteThis();
        return nullptr;
    }
    return material;
}
BitmapTex* NewDefaultBitmapTex() {
    return new BitmapTex;
}
Mtl* NewMultiMtl(int numSubs) {
    return new CompoundMtl(Class_ID(MULTI_CLASS_ID, 0), "Multi/Sub-Object", numSubs);
}
Mtl* NewDoubleSidedMtl() {
    // Double Sided and Blend always start with two sub-materials.
    return new CompoundMtl(Class_ID(DOUBLESIDED_CLASS_ID, 0), "Double Sided", 2);
}
Mtl* NewBlendMtl() {
    return new CompoundMtl(Class_ID(BLEND_CLASS_ID, 0), "Blend", 2);
}
Texmap* NewCheckerTex() {
    return new CheckerTex;
}
