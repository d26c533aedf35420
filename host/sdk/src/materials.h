// The host's built-in material and texture kinds that have no public class of their own.
#pragma once

#include "hostapi.h"

// A shading model of the Standard material; Blinn lays the channels out by standard map ID, the
// metal shader has no specular channel and numbers the remaining ones without a gap.
class StdShader : public Shader {
  public:
    explicit StdShader(bool metal) : metal(metal) {}
    Class_ID ClassID() override { return Class_ID(metal ? METAL_SHADER_CLASS_ID : BLINN_SHADER_CLASS_ID, 0); }
    void GetClassName(CStr& s) override { s = metal ? "Metal" : "Blinn"; }
    int StdIDToChannel(int stdID) override;
    int ChannelToStdID(int channel) override;
    bool IsMetal() const { return metal; }

  private:
    bool metal;
};

// Materials made of sub-materials only: Multi/Sub-Object, Double Sided and Blend.
class CompoundMtl : public Mtl {
  public:
    CompoundMtl(Class_ID id, const char* className, int numSubs);
    Class_ID ClassID() override { return id; }
    void GetClassName(CStr& s) override { s = className; }

  private:
    Class_ID id;
    const char* className;
};

// The procedural checker texture with its two colours.
class CheckerTex : public Texmap {
  public:
    Class_ID ClassID() override { return Class_ID(CHECKER_CLASS_ID, 0); }
    void GetClassName(CStr& s) override { s = "Checker"; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;
    Color color1 = Color(0.0f, 0.0f, 0.0f);
    Color color2 = Color(1.0f, 1.0f, 1.0f);
};
