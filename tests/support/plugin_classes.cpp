#include "plugin_classes.h"

#include "hostapi.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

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
