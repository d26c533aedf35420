#include "plugin_classes.h"

#include "quillex/modifier/uvw_modifier.h"
#include "quillex/savernode/saver_node.h"

#include "hostapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

template <class T> class SceneClass : public ClassDesc2 {
  public:
    SceneClass(SClass_ID super, Class_ID id, const char* name) : super(super), id(id), name(name) {}
    int IsPublic() override { return 0; }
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

bool ReloadScene(Interface& from, Interface& into) {
    // Named for the running test, so that test programs running side by side use files of their own.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string path =
        (std::filesystem::temp_directory_path() /
         (std::string("quillex_") + test->test_suite_name() + "_" + test->name() + ".qhs"))
            .string();
    RegisterPluginSceneClasses(into);
    CStr error;
    const bool reloaded =
        SaveSceneFile(&from, path.c_str(), error) == 1 && LoadSceneFile(&into, path.c_str(), error) == 1;
    std::filesystem::remove(path);
    if (!reloaded)
        ADD_FAILURE() << "scene file: " << error.data();
    return reloaded;
}
