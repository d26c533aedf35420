#include "class_descriptors.h"

#include "modifier/uvw_modifier.h"
#include "resources/resource.h"
#include "resources/resource_strings.h"
#include "savernode/saver_node.h"
#include "utility/quillmere_exchange.h"

namespace {

constexpr Class_ID QUILLMERE_EXCHANGE_CLASS_ID(0x13537F76, 0x5DAA6027);

// The utility: listed in the host's Utilities panel; every Create hands out the one static object.
class QuillmereExchangeClassDesc : public ClassDesc {
  public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return static_cast<UtilityObj*>(&theQuillmereExchange); }
    const char* ClassName() override { return LoadResourceString(IDS_UTILITY_NAME); }
    SClass_ID SuperClassID() override { return UTILITY_CLASS_ID; }
    Class_ID ClassID() override { return QUILLMERE_EXCHANGE_CLASS_ID; }
    const char* Category() override { return ""; }
};

// The saver node: never offered to the user; the host creates it when a scene holds one.
class QuillmereSaverTrackViewNodeClassDesc : public ClassDesc {
  public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new QuillmereSaverTrackViewNode); }
    const char* ClassName() override { return "Quillmere"; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return SAVER_NODE_CLASS_ID; }
    const char* Category() override { return ""; }
    const char* InternalName() override { return "QuillmerePS"; }
    HINSTANCE HInstance() override { return moduleInstance; }
};

// The UV modifier: not in the host's modifier list; made by the return-file import and by scene loads.
class SkeletonPModClassDesc : public ClassDesc2 {
  public:
    int IsPublic() override { return 0; }
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new QuillmereExchangeUVModifier); }
    const char* ClassName() override { return LoadResourceString(IDS_UVW_CLASS_NAME); }
    SClass_ID SuperClassID() override { return OSM_CLASS_ID; }
    Class_ID ClassID() override { return UVW_MODIFIER_CLASS_ID; }
    const char* Category() override { return ""; }
    const char* InternalName() override { return "QuillmereUVWImportMod"; }
    HINSTANCE HInstance() override { return moduleInstance; }
};

QuillmereExchangeClassDesc quillmereExchangeDesc;
QuillmereSaverTrackViewNodeClassDesc saverNodeDesc;
SkeletonPModClassDesc uvModifierDesc;

} // namespace

ClassDesc* GetQuillmereExchangeDesc() {
    return &quillmereExchangeDesc;
}
ClassDesc* GetSaverNodeDesc() {
    return &saverNodeDesc;
}
ClassDesc* GetUVModifierDesc() {
    return &uvModifierDesc;
}
