// A plug-in module for the host's module loading tests. It answers according to its own file name,
// so that one build gives every case: copies named "wrongversion.dlu", "nodescription.dlu" and
// "nulldescriptor.dlu" answer badly in that one way; a copy under any other name is a good module
// with one class.
#include <cstring>

#include "max.h"

namespace {

HINSTANCE self = nullptr;

// True when the module's file is called `stem`.dlu.
bool NamedAs(const char* stem) {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return false;
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    size_t len = std::strlen(stem);
    return _strnicmp(name, stem, len) == 0 && _stricmp(name + len, ".dlu") == 0;
}

class TestObjectDesc : public ClassDesc {
  public:
    int IsPublic() override { return 1; }
    void* Create(BOOL) override { return nullptr; }
    const char* ClassName() override { return "Test Object"; }
    SClass_ID SuperClassID() override { return HELPER_CLASS_ID; }
    Class_ID ClassID() override { return Class_ID(0x7E57AAAA, 0x1); }
    const char* Category() override { return "Tests"; }
    const char* InternalName() override { return "TestObject"; }
};

TestObjectDesc testObjectDesc;

} // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD, LPVOID) {
    self = instance;
    return TRUE;
}

extern "C" __declspec(dllexport) const char* LibDescription() {
    return NamedAs("nodescription") ? nullptr : "Test Module";
}

extern "C" __declspec(dllexport) int LibNumberClasses() {
    return NamedAs("nulldescriptor") ? 2 : 1;
}

extern "C" __declspec(dllexport) ClassDesc* LibClassDesc(int i) {
    return i == 0 ? &testObjectDesc : nullptr;
}

extern "C" __declspec(dllexport) unsigned long LibVersion() {
    return NamedAs("wrongversion") ? MAXVERSION(MAX_RELEASE, MAX_API_NUM - 1, MAX_SDK_REV) : VERSION_3DSMAX;
}
