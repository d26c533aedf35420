// The real quillex.dlu, loaded as the host loads it: its exports, its class descriptors and its
// resources.
#include <windows.h>

#include "max.h"
#include "quillex/resources/resource_strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// quillex.dlu must sit in the folder of the test executable; substr keeps the trailing separator.
std::string ModulePath() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "quillex.dlu";
}

class PluginModule : public ::testing::Test {
  protected:
    // Loaded once for the whole suite; SetUp asserts on the handle, so a missing module fails each
    // test with its path.
    static void SetUpTestSuite() { module = LoadLibraryA(ModulePath().c_str()); }
    static void TearDownTestSuite() { FreeLibrary(module); }

    void SetUp() override {
        ASSERT_NE(module, nullptr) << "cannot load " << ModulePath();
        description = Export<LibDescriptionFn>("LibDescription");
        numberClasses = Export<LibNumberClassesFn>("LibNumberClasses");
        classDesc = Export<LibClassDescFn>("LibClassDesc");
        version = Export<LibVersionFn>("LibVersion");
        ASSERT_TRUE(description && numberClasses && classDesc && version);
    }

    // A missing export is reported here and comes back null, and SetUp's assertion then stops the
    // test; the cast goes through void* to change the function pointer type.
    template <class F> static F Export(const char* name) {
        FARPROC found = GetProcAddress(module, name);
        EXPECT_NE(found, nullptr) << "no export named " << name;
        return reinterpret_cast<F>(reinterpret_cast<void*>(found));
    }

    static HMODULE module;
    LibDescriptionFn description = nullptr;
    LibNumberClassesFn numberClasses = nullptr;
    LibClassDescFn classDesc = nullptr;
    LibVersionFn version = nullptr;
};

HMODULE PluginModule::module = nullptr;

TEST_F(PluginModule, ExportsItsVersionDescriptionAndThreeClasses) {
    EXPECT_EQ(version(), 0x36B02600ul);
    EXPECT_STREQ(description(), "Quillmere Utility (Tarvell)");
    EXPECT_EQ(numberClasses(), 3);
    // Only indices 0 to 2 have descriptors; anything outside that range gives null.
    EXPECT_EQ(classDesc(3), nullptr);
    EXPECT_EQ(classDesc(-1), nullptr);
}

TEST_F(PluginModule, DescriptorsGiveTheClassesIdentitiesAndNames) {
    struct Expected {
        int isPublic;
        const char* className;
        SClass_ID superClass;
        Class_ID classID;
        const char* internalName;
        HINSTANCE instance;
    };
    const HINSTANCE dll = reinterpret_cast<HINSTANCE>(module);
    // Descriptor 0 is public and has no internal name and no instance; the other two are hidden,
    // named, and tied to this module.
    const Expected expected[] = {
        {1, "Quillmere 3D Exchange", 0x1020, Class_ID(0x13537F76, 0x5DAA6027), nullptr, nullptr},
        {0, "Quillmere", 0x200, Class_ID(0x6AF62CEC, 0x741D4C7F), "QuillmerePS", dll},
        {0, "QuillmereUVWImport", 0x810, Class_ID(0x39A65B50, 0x52304CA9), "QuillmereUVWImportMod", dll},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(testing::Message() << "descriptor " << i);
        ClassDesc* desc = classDesc(i);
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->IsPublic(), expected[i].isPublic);
        EXPECT_STREQ(desc->ClassName(), expected[i].className);
        EXPECT_EQ(desc->SuperClassID(), expected[i].superClass);
        EXPECT_EQ(desc->ClassID(), expected[i].classID);
        EXPECT_STREQ(desc->Category(), "");
        EXPECT_STREQ(desc->InternalName(), expected[i].internalName);
        EXPECT_EQ(desc->HInstance(), expected[i].instance);
        EXPECT_TRUE(desc->OkToCreate(nullptr));
        EXPECT_EQ(desc->InitialRollupPageState(), 0x7fffffff);
        EXPECT_EQ(desc->NumInterfaces(), 0);
    }
    // Only the modifier's descriptor is read as a ClassDesc2, and it has no parameter block
    // descriptors.
    EXPECT_EQ(static_cast<ClassDesc2*>(classDesc(2))->NumParamBlockDescs(), 0);
}

TEST_F(PluginModule, TheUtilityIsOneObjectAndEveryOtherCreateMakesANewOne) {
    EXPECT_NE(classDesc(0)->Create(FALSE), nullptr);
    // Descriptor 0 returns the same object whatever flag Create gets, while descriptors 1 and 2
    // make a new object on every call.
    EXPECT_EQ(classDesc(0)->Create(FALSE), classDesc(0)->Create(TRUE));

    for (int i : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "descriptor " << i);
        auto* first = static_cast<ReferenceTarget*>(classDesc(i)->Create(FALSE));
        auto* second = static_cast<ReferenceTarget*>(classDesc(i)->Create(TRUE));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_NE(first, second);
        EXPECT_EQ(first->ClassID(), classDesc(i)->ClassID());
        EXPECT_EQ(first->SuperClassID(), classDesc(i)->SuperClassID());
        first->DeleteThis();
        second->DeleteThis();
    }
}

TEST_F(PluginModule, CreateGivesNullWhenTheHostCannotAllocate) {
    // Failures are switched off again before the checks, so a failing expectation cannot leave the
    // host unable to allocate.
    SetHostAllocationFailure(true);
    void* node = classDesc(1)->Create(FALSE);
    void* modifier = classDesc(2)->Create(FALSE);
    SetHostAllocationFailure(false);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(modifier, nullptr);
}

TEST_F(PluginModule, ResourceStringsShareOneBuffer) {
    const char* className = classDesc(0)->ClassName();
    const char* libraryDescription = description();
    // The class name and the library description come back as the same pointer, holding the text
    // of whichever string was loaded last.
    EXPECT_EQ(className, libraryDescription);
    EXPECT_STREQ(className, "Quillmere Utility (Tarvell)");
}

TEST_F(PluginModule, CarriesTheFourStringsAVersionAndAManifest) {
    const std::pair<UINT, const char*> strings[] = {{30619, "Quillmere 3D Exchange"},
                                                    {30621, "Choose Default Texture Path"},
                                                    {30665, "Quillmere Utility (Tarvell)"},
                                                    {30681, "QuillmereUVWImport"}};
    for (const auto& [id, text] : strings) {
        char buffer[256] = {};
        EXPECT_GT(LoadStringA(module, id, buffer, sizeof buffer), 0) << id;
        EXPECT_STREQ(buffer, text);
    }
    // Resource type 16 is the version information and type 24 the manifest.
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(VS_VERSION_INFO), MAKEINTRESOURCEA(16)), nullptr);
    EXPECT_NE(FindResourceA(module, ISOLATIONAWARE_MANIFEST_RESOURCE_ID, MAKEINTRESOURCEA(24)), nullptr);
}

// ---------------------------------------------------------------------------------------------------
// Dialog templates, read from the module as the dialog manager reads them
// ---------------------------------------------------------------------------------------------------

struct DialogControl {
    int id;
    // Resources may name a standard class by ordinal; TextOrOrdinal turns these into the names
    // used here.
    std::string className; // the standard classes by name: "Button", "Static"
    std::string text;
    short x, y, cx, cy;
    DWORD style;
};

struct DialogTemplate {
    // pointSize and font stay zero and empty unless the style has DS_SETFONT.
    DWORD style = 0;
    short cx = 0, cy = 0;
    std::string caption;
    WORD pointSize = 0;
    std::string font;
    std::vector<DialogControl> controls;
};

// Walks a plain dialog template word by word with no bounds checks, so it depends on the resource
// having the layout ReadDialog expects.
class TemplateReader {
  public:
    explicit TemplateReader(const WORD* at) : at(at) {}
    WORD Word() { return *at++; }
    DWORD DoubleWord() {
        // The low word is read into its own variable first, because the order in which the two
        // operands of | are evaluated is unspecified; the words 0x0001 and 0x8000 give 0x80000001.
        const DWORD low = Word();
        return low | (DWORD(Word()) << 16);
    }
    short Short() { return static_cast<short>(Word()); }
    std::string Text() {
        std::string text;
        // Reads up to a zero word, narrowing each UTF-16 unit to one char, so only characters
        // below 256 come through unchanged.
        while (WORD c = Word())
            text += static_cast<char>(c);
        return text;
    }
    // A string, or an ordinal (0xFFFF and a number) given as "#number"; the standard control classes
    // by their names.
    std::string TextOrOrdinal() {
        if (*at != 0xFFFF)
            return Text();
        // Skips the 0xFFFF marker that introduces an ordinal.
        Word();
        const WORD ordinal = Word();
        if (ordinal == 0x0080)
            return "Button";
        if (ordinal == 0x0082)
            return "Static";
        return "#" + std::to_string(ordinal);
    }
    void AlignToDoubleWord() {
        // Items start on 4-byte boundaries, and because the pointer moves in 2-byte steps, a
        // single word of padding is all that can be needed.
        if (reinterpret_cast<ULONG_PTR>(at) % 4)
            ++at;
    }

  private:
    const WORD* at;
};

DialogTemplate ReadDialog(HMODULE module, int id) {
    // Resource type 5 is a dialog template.
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(5));
    EXPECT_NE(found, nullptr) << "no dialog " << id;
    if (!found)
        return {};
    TemplateReader in(static_cast<const WORD*>(LockResource(LoadResource(module, found))));
    DialogTemplate dialog;
    dialog.style = in.DoubleWord();
    in.DoubleWord(); // extended style
    // The number of controls that follow the header.
    const int count = in.Word();
    in.Short(), in.Short(); // position
    dialog.cx = in.Short();
    dialog.cy = in.Short();
    EXPECT_EQ(in.TextOrOrdinal(), "") << "a menu";
    EXPECT_EQ(in.TextOrOrdinal(), "") << "a window class of its own";
    dialog.caption = in.Text();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = in.Word();
        dialog.font = in.Text();
    }
    for (int i = 0; i < count; ++i) {
        in.AlignToDoubleWord();
        DialogControl control;
        control.style = in.DoubleWord();
        in.DoubleWord(); // extended style
        control.x = in.Short();
        control.y = in.Short();
        control.cx = in.Short();
        control.cy = in.Short();
        control.id = in.Short();
        control.className = in.TextOrOrdinal();
        control.text = in.TextOrOrdinal();
        // Creation data is preceded by its size in bytes and skipped one word at a time.
        for (int extra = in.Word(); extra > 0; extra -= 2)
            in.Word();
        dialog.controls.push_back(control);
    }
    return dialog;
}

void ExpectControls(const DialogTemplate& dialog, const std::vector<DialogControl>& expected) {
    ASSERT_EQ(dialog.controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DialogControl& got = dialog.controls[i];
        const DialogControl& want = expected[i];
        SCOPED_TRACE(want.text);
        EXPECT_EQ(got.id, want.id);
        // Window class names compare without regard to case (windres stores them in capitals).
        EXPECT_EQ(lstrcmpiA(got.className.c_str(), want.className.c_str()), 0) << got.className;
        EXPECT_EQ(got.text, want.text);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.cx, want.cx);
        EXPECT_EQ(got.cy, want.cy);
        // Only WS_VISIBLE and the low four style bits are compared, which separates hidden from
        // shown controls and default buttons from plain ones.
        EXPECT_EQ(got.style & (WS_VISIBLE | 0xF), want.style) << std::hex << got.style;
    }
}

TEST_F(PluginModule, RollupPageTemplateHasTheSixButtons) {
    const DialogTemplate page = ReadDialog(module, 103);
    EXPECT_EQ(page.style, DWORD(DS_SETFONT | WS_CHILD | WS_VISIBLE));
    EXPECT_EQ(page.cx, 108);
    EXPECT_EQ(page.cy, 146);
    EXPECT_EQ(page.caption, "");
    EXPECT_EQ(page.pointSize, 8);
    EXPECT_EQ(page.font, "MS Sans Serif");
    const DWORD push = WS_VISIBLE | BS_PUSHBUTTON;
    // The first control has the custom class CustButton, so under the mask only WS_VISIBLE
    // remains.
    ExpectControls(page, {{1002, "CustButton", "Export Object", 7, 14, 92, 13, WS_VISIBLE},
                          {1096, "Button", "Export Selected", 7, 36, 92, 14, push},
                          {1097, "Button", "Export Scene", 7, 58, 92, 14, push},
                          {1095, "Button", "Set Quillmere 3D Path...", 7, 80, 92, 14, push},
                          {1098, "Button", "Set Default Texture Path...", 7, 102, 92, 14, push},
                          {1, "Button", "Close", 7, 124, 92, 13, push}});
}

TEST_F(PluginModule, ConnectionDialogTemplateWaitsWithAHiddenOkButton) {
    const DialogTemplate wait = ReadDialog(module, 116);
    EXPECT_EQ(wait.style, DWORD(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU));
    EXPECT_EQ(wait.cx, 186);
    EXPECT_EQ(wait.cy, 50);
    EXPECT_EQ(wait.caption, "Quillmere 3D Exchange");
    EXPECT_EQ(wait.pointSize, 8);
    EXPECT_EQ(wait.font, "MS Sans Serif");
    // The OK button lacks WS_VISIBLE, so it is hidden, and the static label has id -1.
    ExpectControls(wait, {{1, "Button", "OK", 129, 7, 50, 14, BS_DEFPUSHBUTTON},
                          {2, "Button", "Cancel", 129, 24, 50, 14, WS_VISIBLE | BS_PUSHBUTTON},
                          {-1, "Static", "Waiting for Quillmere", 7, 7, 69, 8, WS_VISIBLE | SS_LEFT}});
}

// ---------------------------------------------------------------------------------------------------
// LoadResourceString, with this test program's copy of the module's resources
// ---------------------------------------------------------------------------------------------------

class ResourceStrings : public ::testing::Test {
  protected:
    // Points LoadResourceString at this test executable, which carries a copy of the module's
    // resources, and clears it again after each test.
    void SetUp() override { moduleInstance = GetModuleHandleA(nullptr); }
    void TearDown() override { moduleInstance = nullptr; }
};

TEST_F(ResourceStrings, LoadsATableStringAndGivesNullForAnIdOutsideTheTable) {
    EXPECT_STREQ(LoadResourceString(30621), "Choose Default Texture Path");
    // 30620 lies between two ids of the table yet has no string, so it gives null just as an id
    // far outside the table does.
    EXPECT_EQ(LoadResourceString(30620), nullptr);
    EXPECT_EQ(LoadResourceString(1), nullptr);
}

TEST_F(ResourceStrings, EveryCallOverwritesTheOneBuffer) {
    const char* first = LoadResourceString(30619);
    const char* second = LoadResourceString(30665);
    // The two calls return the same buffer, which now holds the text of the second call.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "Quillmere Utility (Tarvell)");
}

TEST_F(ResourceStrings, GivesNullUntilTheModuleHandleIsKnown) {
    moduleInstance = nullptr;
    EXPECT_EQ(LoadResourceString(30619), nullptr);
}

} // namespace
