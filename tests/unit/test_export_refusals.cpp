// Exports that must not leave a file: nothing paintable, a file that cannot be created, a file that
// cannot be written whole (disk full, past the largest size the format's 32-bit positions express).
#include "export_scenes.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "host/app/dialog_watcher.h"
#else
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// A chunk file that cannot grow past `limit` bytes, as a real one cannot grow past 2 GiB.
class LimitedChunkFile : public ChunkFile {
  public:
    explicit LimitedChunkFile(int64_t limit) { sizeLimit = limit; }
};

const char* const caption = "Quillmere 3D Exchange";
const char* const fileError = "Error creating temp file";
const char* const nothingPaintable =
    "No Appropriate Object Found\n(Unsuitable Material Or No Paintable Object)";

// The message boxes shown from construction on, each answered with OK: recorded by the native host; on
// Windows real message boxes, found by their caption and answered by a watcher thread.
class MessageBoxes {
  public:
    explicit MessageBoxes(int expected)
#ifdef _WIN32
        : watcher(std::vector<DialogStep>(static_cast<size_t>(expected), PressButton(caption, IDOK)),
                  std::chrono::seconds(20))
#endif
    {
#ifndef _WIN32
        (void)expected;
        ClearRecordedMessageBoxes();
#endif
    }
    // The texts shown; every box must have had the export's caption and an OK button.
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
#ifdef _WIN32
        EXPECT_EQ(watcher.Finish(), "");
        for (const SeenDialog& dialog : watcher.Seen())
            texts.push_back(dialog.text);
#else
        for (int i = 0; i < RecordedMessageBoxCount(); ++i) {
            EXPECT_STREQ(RecordedMessageBoxCaption(i), caption);
            EXPECT_EQ(RecordedMessageBoxType(i), static_cast<UINT>(MB_OK));
            texts.push_back(RecordedMessageBoxText(i));
        }
#endif
        return texts;
    }

  private:
#ifdef _WIN32
    DialogWatcher watcher;
#endif
};

using Texts = std::vector<std::string>;

class Refusals : public ::testing::Test {
  protected:
    void SetUp() override { record = NewSceneRecord(); }
    void TearDown() override { ClearExportLists(record); }
    UtilityRecord record;
};

TEST_F(Refusals, NothingPaintableDeletesTheFileAndFreesTheLists) {
    AddNode("Omni01", NewDefaultLight(OMNI_LIGHT));
    AddNode("Camera01", NewDefaultCamera(FALSE));
    AddNode("Blended", NewBoxObject(1, 1, 1))->SetMtl(NewBlendMtl());
    const std::string path = TempFilePath("refusal_nothing.bin");
    MessageBoxes shown(1);
    EXPECT_EQ(ExportScene(record, path.c_str(), nullptr, AllNodes), 0);
    EXPECT_EQ(shown.Texts(), Texts{nothingPaintable});
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(record.objectList, nullptr);
    EXPECT_EQ(record.geometryCount, 0);
}

#ifndef _WIN32
// A refused export deletes the file it wrote, and only a regular file: a pipe, a device node or a link
// given as the output stays.
TEST_F(Refusals, NothingPaintableLeavesOutputsThatAreNoRegularFiles) {
    AddNode("Omni01", NewDefaultLight(OMNI_LIGHT));
    const std::string pipe = TempFilePath("refusal_pipe"), device = TempFilePath("refusal_device"),
                      link = TempFilePath("refusal_link"), linked = TempFilePath("refusal_linked.bin");
    for (const std::string& path : {pipe, device, link, linked})
        std::remove(path.c_str());
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    std::vector<std::string> outputs = {pipe, link};
    if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0) // a copy of /dev/null (needs root)
        outputs.push_back(device);
    { std::ofstream(linked) << "kept"; }
    ASSERT_EQ(symlink(linked.c_str(), link.c_str()), 0);
    for (const std::string& path : outputs) {
        SCOPED_TRACE(path);
        MessageBoxes shown(1);
        EXPECT_EQ(ExportScene(record, path.c_str(), nullptr, AllNodes), 0);
        EXPECT_EQ(shown.Texts(), Texts{nothingPaintable});
        struct stat info;
        EXPECT_EQ(lstat(path.c_str(), &info), 0) << "the refused export removed it";
    }
    EXPECT_TRUE(FileExists(linked));
    for (const std::string& path : {pipe, device, link, linked})
        std::remove(path.c_str());
}
#endif

TEST_F(Refusals, AFileThatCannotBeCreatedLeavesTheListsAlone) {
    AddBox("Box01");
    ASSERT_EQ(ExportScene(record, TempFilePath("refusal_first.bin").c_str(), nullptr, AllNodes), 1);
    const ExportEntry* before = record.objectList;
    const std::string path = TempFilePath("no such folder/refusal.bin");
    MessageBoxes shown(1);
    EXPECT_EQ(ExportScene(record, path.c_str(), nullptr, AllNodes), 0);
    EXPECT_EQ(shown.Texts(), Texts{fileError});
    EXPECT_FALSE(FileExists(path));
    EXPECT_EQ(record.objectList, before);
}

TEST_F(Refusals, AFileThatWouldPassTheSizeLimitIsRefused) {
    AddBox("Box01");
    AddNode("Ball", NewSphereObject(10.0f, 24))->SetMtl(NewStandardMaterial("BallMtl"));
    const std::string path = TempFilePath("refusal_limit.bin");
    ASSERT_EQ(ExportScene(record, path.c_str(), nullptr, AllNodes), 1);
    const int64_t size = static_cast<int64_t>(ReadFileBytes(path).size());

    {
        MessageBoxes none(0);
        LimitedChunkFile exactFit(size);
        EXPECT_EQ(ExportScene(record, exactFit, path.c_str(), nullptr, AllNodes), 1)
            << "a file of exactly the limit fits";
        EXPECT_EQ(none.Texts(), Texts{});
        EXPECT_EQ(static_cast<int64_t>(ReadFileBytes(path).size()), size);
    }
    MessageBoxes shown(1);
    LimitedChunkFile oneByteShort(size - 1);
    EXPECT_EQ(ExportScene(record, oneByteShort, path.c_str(), nullptr, AllNodes), 0);
    EXPECT_EQ(shown.Texts(), Texts{fileError});
    EXPECT_FALSE(FileExists(path));
}

#ifndef _WIN32
// A real write failure of the native build: the process may not grow files past 4 KiB.
TEST_F(Refusals, AWriteThatFailsIsNotReportedAsSuccess) {
    AddNode("Ball", NewSphereObject(10.0f, 48))->SetMtl(NewStandardMaterial("BallMtl"));
    const std::string path = TempFilePath("refusal_full.bin");
    // The file system refuses every byte past 4 KiB, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    MessageBoxes shown(1);
    const int result = ExportScene(record, path.c_str(), nullptr, AllNodes);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, previous);

    EXPECT_EQ(result, 0);
    EXPECT_EQ(shown.Texts(), Texts{fileError});
    EXPECT_FALSE(FileExists(path));
}
#endif

} // namespace
