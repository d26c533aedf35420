// qhost.exe --render: the picture of the scene that the viewport shows, written from the command line,
// for a scene description and for the same scene saved and reloaded.
#include "windows/exchange_host.h"
#include "windows/registry_values.h"
#include "windows/run_program.h"

#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

#include <vector>

namespace {

// RGB pixels, row by row with three bytes each; rgb stays empty and the size 0 x 0 when the file
// could not be read.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Packs the pixel as 0xRRGGBB from offset (y * width + x) * 3; e.g. the background 0.2, 0.2,
    // 0.25 becomes 51, 51, 64, that is 0x333340; x and y are not checked against the size.
    unsigned long Pixel(int x, int y) const {
        const unsigned char* p = &rgb[(size_t(y) * width + x) * 3];
        return (unsigned long)p[0] << 16 | p[1] << 8 | p[2];
    }
};

Picture ReadPicture(const std::string& path) {
    Picture picture;
    int channels = 0;
    // Asking for 3 channels makes stb_image convert any PNG to RGB; channels receives the file's
    // own count and is not used.
    unsigned char* data = stbi_load(path.c_str(), &picture.width, &picture.height, &channels, 3);
    if (data)
        picture.rgb.assign(data, data + size_t(picture.width) * picture.height * 3);
    stbi_image_free(data);
    return picture;
}

std::string SceneFile(const char* name) {
    char path[MAX_PATH];
    // A full path, because qhost runs with the test folder as its working directory.
    GetFullPathNameA((std::string(QX_SOURCE_DIR "/scenes/") + name).c_str(), sizeof path, path, nullptr);
    return path;
}

ProgramRun Qhost(const std::string& options, const std::string& folder) {
    // Options are appended unchanged, so callers quote paths themselves.
    return RunProgram(Quoted(ProgramFolder() + "\\qhost.exe") + " " + options, folder);
}

TEST(QhostRender, WritesTheViewOfTheSceneAndTheSameViewOfItsSavedSceneThroughTheCamera) {
    std::string folder = FreshFolder("qhost-render");
    std::string described = folder + "\\described.png", reloaded = folder + "\\reloaded.png";
    // One run both saves the scene and renders it, so the saved file and the first picture come
    // from the same scene.
    ProgramRun first =
        Qhost("--scene " + Quoted(SceneFile("cube.json")) + " --save " + Quoted(folder + "\\cube.qsc") +
                  " --size 64x48 --render " + Quoted(described),
              folder);
    ASSERT_EQ(first.exitCode, 0u) << first.err;
    Picture picture = ReadPicture(described);
    ASSERT_EQ(picture.width, 64);
    ASSERT_EQ(picture.height, 48);
    EXPECT_EQ(picture.Pixel(32, 16), 0xFF00FFul) << "the box whose bitmap is missing, seen through Camera01";
    EXPECT_EQ(picture.Pixel(0, 47), 0x333340ul) << "the background [0.2, 0.2, 0.25]";

    // A second process loads the saved file with the program folder as plug-in folder, names the
    // camera explicitly and must render the same bytes.
    ProgramRun second =
        Qhost("--plugins " + Quoted(ProgramFolder()) + " --load " + Quoted(folder + "\\cube.qsc") +
                  " --view-camera Camera01 --size 64x48 --render " + Quoted(reloaded),
              folder);
    ASSERT_EQ(second.exitCode, 0u) << second.err;
    // Comparing the vectors also compares their lengths, so a different size fails too.
    EXPECT_TRUE(ReadPicture(reloaded).rgb == picture.rgb);
}

TEST(QhostRender, RefusalsSayWhatFailed) {
    std::string folder = FreshFolder("qhost-render-refusals");
    std::string scene = "--scene " + Quoted(SceneFile("cube.json"));
    struct Case {
        std::string options;
        DWORD status;
        const char* message;
    } cases[] = {
        {scene + " --size 64 --render x.png", 2, "--size 64: expected WxH"},
        {scene + " --view-camera Box01", 1, "--view-camera Box01: the scene has no camera node of that name"},
        {scene + " --render " + Quoted(folder + "\\missing\\x.png"), 1, "cannot write the file"},
        {scene + " --render " + Quoted(folder + "\\x.jpg"), 2, "the picture is written as PNG"},
    };
    for (const Case& test : cases) {
        ProgramRun run = Qhost(test.options, folder);
        EXPECT_EQ(run.exitCode, test.status) << test.options;
        EXPECT_NE(run.err.find(test.message), std::string::npos) << run.err;
    }
    // The refused .jpg name must not have been written.
    EXPECT_FALSE(PathExists(folder + "\\x.jpg"));
}

// A scene saved after an exchange holds the plug-in's UV modifier: qxrender reads it and draws the
// returned texture; it writes PNG files only and refuses another name.
TEST(QhostRender, QxrenderReadsASceneSavedAfterAnExchange) {
    std::string folder = FreshFolder("qxrender-after-exchange");
    CleanRegistry registry;
    SetSetting("DefaultTexturePath", folder + "\\qmexchange.bin");
    SetSetting("QuillmerePath", ProgramFolder() + "\\qmpaint.exe");
    PainterScript painter(folder, "paint");
    const std::string saved = folder + "\\after.qsc";
    ProgramRun exchange = Qhost(
        "--scene " + Quoted(SceneFile("cube.json")) +
            " --open-utility \"Quillmere 3D Exchange\" --press \"Export Scene\" --save " + Quoted(saved),
        folder);
    ASSERT_EQ(exchange.exitCode, 0u) << exchange.err;

    // The command prefix, saved scene included, is shared by the two qxrender runs.
    const std::string qxrender = Quoted(ProgramFolder() + "\\qxrender.exe") + " " + Quoted(saved) + " ";
    ProgramRun rendered = RunProgram(qxrender + Quoted(folder + "\\after.png") + " --size 64x48", folder);
    EXPECT_EQ(rendered.exitCode, 0u) << rendered.err;
    Picture picture = ReadPicture(folder + "\\after.png");
    ASSERT_EQ(picture.width, 64);
    // The middle pixel must not be magenta, which the described scene shows for the box whose
    // bitmap is missing.
    EXPECT_NE(picture.Pixel(32, 24), 0xFF00FFul) << "the box shows the painted texture, not a missing bitmap";

    // Without --size; the .jpg name alone must be refused with status 2 and nothing written.
    ProgramRun refused = RunProgram(qxrender + Quoted(folder + "\\after.jpg"), folder);
    EXPECT_EQ(refused.exitCode, 2u);
    EXPECT_NE(refused.err.find("the picture is written as PNG"), std::string::npos) << refused.err;
    EXPECT_FALSE(PathExists(folder + "\\after.jpg"));
}

} // namespace
