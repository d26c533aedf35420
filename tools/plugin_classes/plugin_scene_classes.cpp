/*
 * Gives a host descriptors for the plug-in's UV modifier and saver node. One descriptor template,
 * instantiated once per class as a static object, reports the super class, class id and name it
 * was built with, is not public and creates a new object of its type. RegisterPluginSceneClasses
 * passes both static descriptors to the given Interface.
 */
#include "plugin_scene_classes.h"

#include "quillex/modifier/uvw_modifier.h"
#include "quillex/savernode/saver_node.h"

namespace {

template <class T> class SceneClass : public ClassDesc2 {
  public:
    SceneClass(SClass_ID super, Class_ID id, const char* name) : super(super), id(id), name(name) {}
    int IsPublic() override { return 0; }
    // The void* carries the ReferenceTarget base of the new object, so whoever receives it must
    // cast it back to ReferenceTarget*, not to T*.
    void* Create(BOOL) override { return static_cast<ReferenceTarget*>(new T); }
    const char* ClassName() override { return name; }
    SClass_ID SuperClassID() override { return super; }
    Class_ID ClassID() override { return id; }
    const char* Category() override { return ""; }

  private:
    SClass_ID super;
    Class_ID id;
    const char* name;
};

SceneClass<QuillmereExchangeUVModifier> uvModifierClass(OSM_CLASS_ID, UVW_MODIFIER_CLASS_ID,
                                                        "QuillmereUVWImport");
SceneClass<QuillmereSaverTrackViewNode> saverNodeClass(REF_TARGET_CLASS_ID, SAVER_NODE_CLASS_ID, "Quillmere");

} // namespace

void RegisterPluginSceneClasses(Interface& ip) {
    ip.RegisterClassDesc(&uvModifierClass);
    ip.RegisterClassDesc(&saverNodeClass);
}
