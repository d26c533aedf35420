// Materials and textures: the Standard material with its shaders and map channels, the
// Multi/Sub-Object and Double Sided materials, bitmap and procedural textures. The setters of bitmap
// textures, shaders and Standard materials record their changes while the hold is on (hold.h).
#pragma once

#include "animatable.h"

// Standard map IDs: the fixed numbering of a Standard material's channels. A shader turns them
// into its own channel indices (StdIDToChannel), -1 for a channel it does not have.
#define ID_AM 0  // ambient
#define ID_DI 1  // diffuse
#define ID_SP 2  // specular
#define ID_SH 3  // shininess
#define ID_SS 4  // shininess strength
#define ID_SI 5  // self-illumination
#define ID_OP 6  // opacity
#define ID_FI 7  // filter colour
#define ID_BU 8  // bump
#define ID_RL 9  // reflection
#define ID_RR 10 // refraction
#define ID_DP 11 // displacement
#define NTEXMAPS 12

// Shading modes of SetShading.
#define SHADE_CONST 0
#define SHADE_PHONG 1
#define SHADE_METAL 2
#define SHADE_BLINN 3

class HOSTCORE_API MtlBase : public ReferenceTarget {
  public:
    CStr& GetName() { return name; }
    void SetName(CStr s) { name = s; }

  private:
    CStr name;
};

class HOSTCORE_API Texmap : public MtlBase {
  public:
    SClass_ID SuperClassID() override { return TEXMAP_CLASS_ID; }
};

class HOSTCORE_API BitmapTex : public Texmap {
  public:
    Class_ID ClassID() override { return Class_ID(BMTEX_CLASS_ID, 0); }
    void GetClassName(CStr& s) override { s = "Bitmap"; }
    void SetMapName(const char* name, bool isUIAction = false);
    const char* GetMapName() { return mapName.data(); }
    void ActivateTexDisplay(BOOL onOff);
    BOOL TexDisplayActive() { return texDisplay; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    CStr mapName;
    BOOL texDisplay = FALSE;
};

class HOSTCORE_API Mtl : public MtlBase {
  public:
    ~Mtl() override;
    SClass_ID SuperClassID() override { return MATERIAL_CLASS_ID; }
    virtual int NumSubMtls() { return numSubs; }
    virtual Mtl* GetSubMtl(int i);
    virtual void SetSubMtl(int i, Mtl* m);
    void SetNumSubMtls(int n);
    // References are the sub-materials; the saved data is their number.
    int NumRefs() override { return numSubs; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* rt) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    int numSubs = 0;
    Mtl** subs = nullptr;
};

// The shading model of a Standard material: specular level, glossiness, self-illumination colour
// and the layout of the material's map channels.
class HOSTCORE_API Shader : public ReferenceTarget {
  public:
    SClass_ID SuperClassID() override { return SHADER_CLASS_ID; }
    virtual int StdIDToChannel(int stdID) = 0;
    virtual int ChannelToStdID(int channel) = 0;
    float GetSpecularLevel(TimeValue) { return specularLevel; }
    void SetSpecularLevel(float v, TimeValue t);
    float GetGlossiness(TimeValue) { return glossiness; }
    void SetGlossiness(float v, TimeValue t);
    BOOL IsSelfIllumClrOn() { return selfIllumClrOn; }
    void SetSelfIllumClrOn(BOOL on);
    Color GetSelfIllumClr(TimeValue) { return selfIllumClr; }
    void SetSelfIllumClr(Color c, TimeValue t);

  private:
    float specularLevel = 0.0f;
    float glossiness = 0.1f;
    BOOL selfIllumClrOn = FALSE;
    Color selfIllumClr;
};

class HOSTCORE_API StdMat : public Mtl {
  public:
    Class_ID ClassID() override { return Class_ID(DMTL_CLASS_ID, 0); }
};

// The Standard material. Map channels are indexed as the current shader lays them out.
class HOSTCORE_API StdMat2 : public StdMat {
  public:
    StdMat2();
    ~StdMat2() override;
    void GetClassName(CStr& s) override { s = "Standard"; }

    Color GetDiffuse(TimeValue) { return diffuse; }
    void SetDiffuse(Color c, TimeValue t);
    Color GetSpecular(TimeValue) { return specular; }
    void SetSpecular(Color c, TimeValue t);
    Color GetAmbient(TimeValue) { return ambient; }
    void SetAmbient(Color c, TimeValue t);
    float GetSelfIllum(TimeValue) { return selfIllum; }
    void SetSelfIllum(float v, TimeValue t);
    // SHADE_METAL selects the metal shader, SHADE_BLINN (and every other mode) the Blinn shader. Never
    // allocates, except for a material whose shaders could not be made when it was created.
    void SetShading(int mode);
    int GetShading() { return shading; }
    Shader* GetShader() { return shader; }

    int StdIDToChannel(int stdID);
    // 0 no map, 1 map present but switched off, 2 map present and on.
    int GetMapState(int channel);
    void EnableMap(int channel, BOOL onOff);
    BOOL MapEnabled(int channel);
    float GetTexmapAmt(int channel, TimeValue t);
    void SetTexmapAmt(int channel, float amount, TimeValue t);
    Texmap* GetSubTexmap(int channel);
    // Puts a map on the channel (holding it) and switches the channel on; null clears it.
    void SetSubTexmap(int channel, Texmap* map);
    // References are the maps by standard map ID, whatever the shader.
    int NumRefs() override { return NTEXMAPS; }
    ReferenceTarget* GetReference(int i) override;
    void SetReference(int i, ReferenceTarget* rt) override;
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    struct Slot {
        Texmap* map = nullptr;
        BOOL enabled = TRUE;
        float amount = 1.0f;
    };
    Slot* SlotOf(int channel);
    // Makes the Blinn shader (in use) and the metal one; false, the material left without them, when
    // they cannot be allocated.
    bool MakeShaders();
    Color diffuse = Color(0.5f, 0.5f, 0.5f);
    Color specular = Color(0.9f, 0.9f, 0.9f);
    Color ambient = Color(0.5f, 0.5f, 0.5f);
    float selfIllum = 0.0f;
    int shading = SHADE_BLINN;
    Shader* shader = nullptr;
    Shader* otherShader = nullptr; // the shader of the other kind, which SetShading switches to
    Slot slots[NTEXMAPS];          // by standard map ID
};

HOSTCORE_API StdMat2* NewDefaultStdMat();
HOSTCORE_API BitmapTex* NewDefaultBitmapTex();
// Host-side material kinds used to build scenes.
HOSTCORE_API Mtl* NewMultiMtl(int numSubs);
HOSTCORE_API Mtl* NewDoubleSidedMtl();
HOSTCORE_API Mtl* NewBlendMtl();
HOSTCORE_API Texmap* NewCheckerTex();
