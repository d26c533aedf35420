// Every host allocation of a whole exchange made to fail in turn, one per run: the export of the bundled
// scene (as read, and with the painter's work on it), the import of the painter's return file followed
// by an evaluation of every node, and a save and a load of the scene with the UV modifier's local data
// and the saver node in it; and every write of that save made to fail, as on a full disk. Each run ends
// refused, having changed nothing, or complete (and an import's undo step, when it has one, takes all
// of it back); the runs go on until one meets no failure. What a refused run leaves allocated is found by
// LeakSanitizer, which the native build runs at exit.
//
// Native build only: there the host records the export's message boxes instead of showing them, and
// LeakSanitizer runs.
#ifndef _WIN32

#include "host/app/scene/scene_description.h"
#include "host/app/scene/scene_report.h"
#include "painter/core/paint_job.h"
#include "quillex/export/export_driver.h"
#include "quillex/import/return_import.h"
#include "quillex/materials/export_lists.h"
#include "quillex/savernode/saver_node.h"

#include "export_scenes.h"
#include "hostapi.h"
#include "memory_chunks.h"
#include "plugin_classes.h"
#include "return_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string demoScene = std::string(QX_SOURCE_DIR) + "/scenes/exchange-demo.json";
// Meshes without map channel 1: their texture corners are computed.
const std::string unmappedScene = std::string(QX_SOURCE_DIR) + "/scenes/unmapped.json";

// Runs operation with the n-th host allocation from now failing; whether the operation reached it.
bool WithFailingAllocation(unsigned long long n, const std::function<void()>& operation) {
    SetHostAllocationFailureAt(n);
    operation();
    const bool failed = HostAllocationFailed();
    SetHostAllocationFailure(false);
    return failed;
}

// Calls run(n) for n = 1, 2, ... until a run meets no failure (run returns false) or a check of the test
// fails; the number of runs that met a failure.
unsigned long long Sweep(const std::function<bool(unsigned long long)>& run) {
    unsigned long long n = 1;
    for (;; ++n) {
        SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
        if (!run(n) || ::testing::Test::HasFailure())
            return n - 1;
    }
}

// The line where two scene reports part, with the two versions of it; empty when they are the same.
std::string ReportDifference(const std::string& actual, const std::string& expected) {
    std::istringstream a(actual), e(expected);
    std::string lineA, lineE;
    for (int line = 1;; ++line) {
        const bool moreA = bool(std::getline(a, lineA)), moreE = bool(std::getline(e, lineE));
        if (!moreA && !moreE)
            return "";
        if (lineA != lineE || moreA != moreE)
            return "line " + std::to_string(line) + ": '" + lineA + "' instead of '" + lineE + "'";
    }
}

#define EXPECT_SAME_SCENE(actual, expected) EXPECT_EQ(ReportDifference(actual, expected), "")

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

std::vector<INode*> NodesBelow(INode* root) {
    std::vector<INode*> nodes;
    for (int i = 0; i < root->NumberOfChildren(); ++i) {
        nodes.push_back(root->GetChildNode(i));
        const std::vector<INode*> below = NodesBelow(root->GetChildNode(i));
        nodes.insert(nodes.end(), below.begin(), below.end());
    }
    return nodes;
}

// Makes every node evaluate afresh the next time it is asked, as after a change to the scene.
void ForgetEvaluations(INode* root) {
    for (INode* node : NodesBelow(root))
        node->SetObjectRef(node->GetObjectRef());
}

// What one evaluation of a node gave: nothing, or an object and, for a mesh object, channel 1.
struct Evaluation {
    bool hasObject = false;
    std::vector<Point3> channelOne;
    bool operator==(const Evaluation&) const = default;
};

Evaluation Evaluate(INode* node) {
    Object* object = node->EvalWorldState(0).obj;
    Evaluation evaluation{object != nullptr, {}};
    if (object && object->IsSubClassOf(triObjectClassID)) {
        const Mesh& mesh = static_cast<TriObject*>(object)->mesh;
        evaluation.channelOne.assign(mesh.tVerts, mesh.tVerts + mesh.numTVerts);
    }
    return evaluation;
}

class AllocationSweep : public ::testing::Test {
  protected:
    void SetUp() override {
        RegisterPluginSceneClasses(ip);
        record.hostInterface = &ip;
    }

    void TearDown() override {
        ClearExportLists(record);
        for (const std::string& path : {exchangePath, scenePath})
            std::filesystem::remove(path);
    }

    // Replaces the scene by a bundled one.
    void ReadScene(const std::string& path = demoScene) {
        ip.ResetScene();
        record.rootNode = ip.GetRootNode();
        CStr error;
        ASSERT_EQ(ReadSceneDescription(&ip, path.c_str(), error), 1) << error.data();
    }

    // Exports the scene to the exchange path and lets the painter work on it with every map and value it
    // can return; the return file, its chunk keys replaced by their places among the export's keys.
    Bytes PaintedReturnFile() {
        EXPECT_EQ(ExportScene(record, exchangePath.c_str(), nullptr, AllNodes), 1);
        PainterOptions options;
        options.maps = paintSpecular | paintBump | paintOpacity | paintSelfIllumination;
        options.values = returnColours | returnShininess | returnShading | returnSelfIllumination;
        const std::string returnPath = exchangePath + ".return";
        PaintResult result;
        std::string error;
        EXPECT_EQ(PaintExchange(exchangePath, returnPath, options, result, error), 1) << error;
        for (const std::string& texture : result.textures)
            std::filesystem::remove(texture);
        Bytes bytes = ReadFileBytes(returnPath);
        std::filesystem::remove(returnPath);
        const std::vector<uint64_t> keys = ExportedKeys(record);
        MapChunkKeys(bytes, [&keys](uint64_t key) {
            return uint64_t(std::find(keys.begin(), keys.end(), key) - keys.begin());
        });
        ClearExportLists(record);
        return bytes;
    }

    // Exports the scene and leaves the return file at the exchange path, its keys those of this export.
    void PrepareImport(const Bytes& painted) {
        ASSERT_EQ(ExportScene(record, exchangePath.c_str(), nullptr, AllNodes), 1);
        const std::vector<uint64_t> keys = ExportedKeys(record);
        Bytes bytes = painted;
        MapChunkKeys(bytes, [&keys](uint64_t key) { return key < keys.size() ? keys[key] : key; });
        WriteBytes(exchangePath, bytes);
    }

    // The scene with the painter's work imported, and a saver node holding a text longer than the
    // node's first buffer, so that loading it allocates.
    void PaintedSceneWithSaverNode() {
        ReadScene();
        const Bytes painted = PaintedReturnFile();
        PrepareImport(painted);
        ASSERT_EQ(ImportReturnFile(record, exchangePath.c_str()), 1);
        ClearExportLists(record);
        auto* saver = new QuillmereSaverTrackViewNode;
        std::vector<unsigned char> kept(600, 'k');
        kept.push_back(0);
        MemoryLoad text({MemoryChunk{SAVER_TEXT_CHUNK, kept}});
        ASSERT_EQ(saver->Load(&text), IO_OK);
        ip.AddSceneObject(saver);
    }

    // Exports the scene once for every allocation the export makes, each scene evaluating afresh, as
    // after a change.
    void SweepExport() {
        ASSERT_EQ(ExportScene(record, exchangePath.c_str(), nullptr, AllNodes), 1);
        ClearExportLists(record);
        const Bytes whole = ReadFileBytes(exchangePath);
        const std::string scene = SceneReport(&ip);

        const unsigned long long runs = Sweep([&](unsigned long long n) {
            std::filesystem::remove(exchangePath);
            ForgetEvaluations(ip.GetRootNode());
            int result = -1;
            const bool failed = WithFailingAllocation(
                n, [&] { result = ExportScene(record, exchangePath.c_str(), nullptr, AllNodes); });
            if (result == 1)
                EXPECT_TRUE(ReadFileBytes(exchangePath) == whole) << "the export wrote another file";
            else
                EXPECT_FALSE(FileExists(exchangePath));
            ClearExportLists(record);
            EXPECT_SAME_SCENE(SceneReport(&ip), scene);
            return failed;
        });
        EXPECT_GT(runs, 0u);
        std::printf("%llu allocations swept\n", runs);
    }

    const std::string exchangePath = TempFilePath("allocation_sweep.qmx");
    const std::string scenePath = TempFilePath("allocation_sweep.qhs");
    Interface ip;
    UtilityRecord record;
};

TEST_F(AllocationSweep, AnExportWritesTheWholeFileOrRefusesAndLeavesNone) {
    ReadScene();
    SweepExport();
}

TEST_F(AllocationSweep, AnExportOfMeshesWithoutChannelOneWritesTheWholeFileOrRefuses) {
    ReadScene(unmappedScene);
    SweepExport();
}

TEST_F(AllocationSweep, AnExportOfAPaintedSceneEvaluatesItsModifiersOrRefuses) {
    PaintedSceneWithSaverNode();
    SweepExport();
}

TEST_F(AllocationSweep, AnImportAppliesTheWholeFileOrLeavesTheSceneAsItWas) {
    ReadScene();
    const Bytes painted = PaintedReturnFile();
    PrepareImport(painted);
    ASSERT_EQ(ImportReturnFile(record, exchangePath.c_str()), 1);
    ClearExportLists(record);
    const std::string imported = SceneReport(&ip);

    const unsigned long long runs = Sweep([&](unsigned long long n) {
        ReadScene();
        PrepareImport(painted);
        const std::string before = SceneReport(&ip);
        const std::vector<INode*> nodes = NodesBelow(ip.GetRootNode());
        int result = -1;
        std::vector<Evaluation> evaluations;
        const bool failed = WithFailingAllocation(n, [&] {
            result = ImportReturnFile(record, exchangePath.c_str());
            for (INode* node : nodes)
                evaluations.push_back(Evaluate(node));
        });
        EXPECT_FALSE(FileExists(exchangePath)) << "the return file was not deleted";
        EXPECT_SAME_SCENE(SceneReport(&ip), result == 1 ? imported : before) << "import result " << result;
        // An evaluation that met the failure gives nothing rather than a part of the stack's work.
        for (size_t i = 0; i < nodes.size(); ++i) {
            if (evaluations[i].hasObject) {
                EXPECT_EQ(evaluations[i], Evaluate(nodes[i])) << nodes[i]->GetName();
            }
        }
        // The undo step takes the whole import back; a change whose record could not be allocated leaves
        // no step at all (hold.h), never one that takes back a part.
        if (result == 1 && theHold.UndoName()) {
            EXPECT_EQ(theHold.Undo(), 1);
            EXPECT_SAME_SCENE(SceneReport(&ip), before) << "after the import's undo";
        }
        ClearExportLists(record);
        return failed;
    });
    EXPECT_GT(runs, 0u);
    std::printf("%llu allocations swept\n", runs);
}

TEST_F(AllocationSweep, ASaveWritesTheWholeSceneOrRefusesAndLeavesNoFile) {
    PaintedSceneWithSaverNode();
    CStr error;
    ASSERT_EQ(SaveSceneFile(&ip, scenePath.c_str(), error), 1) << error.data();
    const Bytes whole = ReadFileBytes(scenePath);

    const unsigned long long runs = Sweep([&](unsigned long long n) {
        std::filesystem::remove(scenePath);
        int result = -1;
        const bool failed =
            WithFailingAllocation(n, [&] { result = SaveSceneFile(&ip, scenePath.c_str(), error); });
        if (result == 1) {
            EXPECT_EQ(ReadFileBytes(scenePath), whole);
        } else {
            EXPECT_FALSE(FileExists(scenePath));
            EXPECT_GT(error.Length(), 0);
        }
        return failed;
    });
    std::printf("%llu allocations swept\n", runs);
}

// A full disk under every write of a save in turn: the save is refused with the reason and leaves no
// file, whichever object's data the failed write held (the UV modifier's coordinates, the saver node's
// text, the host's own chunks).
TEST_F(AllocationSweep, ASaveThatMeetsAFailedWriteRefusesAndLeavesNoFile) {
    PaintedSceneWithSaverNode();
    CStr error;
    std::set<std::string> reasons;
    int failures = 0;
    for (unsigned long long n = 1;; ++n) {
        SCOPED_TRACE("write " + std::to_string(n) + " fails");
        std::filesystem::remove(scenePath);
        SetHostWriteFailureAt(n);
        const int result = SaveSceneFile(&ip, scenePath.c_str(), error);
        SetHostWriteFailureAt(0);
        if (result == 1 || ::testing::Test::HasFailure())
            break;
        ++failures;
        EXPECT_FALSE(FileExists(scenePath));
        const std::string text = error.data();
        const std::string start = "Cannot save the scene to \"" + scenePath + "\": ";
        ASSERT_EQ(text.substr(0, start.size()), start);
        reasons.insert(text.substr(start.size()));
    }
    EXPECT_GT(failures, 0);
    // The UV modifier's class name comes from the module's strings, which this test has not.
    const std::string uvModifier = "(class ID 0x39a65b50, 0x52304ca9) could not write its data.";
    EXPECT_TRUE(std::any_of(reasons.begin(), reasons.end(), [&](const std::string& reason) {
        return reason.size() > uvModifier.size() && reason.ends_with(uvModifier);
    })) << ::testing::PrintToString(reasons);
    for (const char* reason : {"an object of class \"Quillmere\" (class ID 0x6af62cec, 0x741d4c7f) could not "
                               "write its data.",
                               "its data could not be written."})
        EXPECT_EQ(reasons.count(reason), 1u) << reason << " among " << ::testing::PrintToString(reasons);
}

TEST_F(AllocationSweep, ALoadReadsTheWholeSceneOrRefusesAndKeepsTheSceneItHad) {
    PaintedSceneWithSaverNode();
    CStr error;
    ASSERT_EQ(SaveSceneFile(&ip, scenePath.c_str(), error), 1) << error.data();
    const Bytes saved = ReadFileBytes(scenePath);
    ReadScene();
    ASSERT_EQ(LoadSceneFile(&ip, scenePath.c_str(), error), 1) << error.data();
    const std::string whole = SceneReport(&ip);
    const std::string resavedPath = scenePath + ".resaved";

    const unsigned long long runs = Sweep([&](unsigned long long n) {
        ReadScene();
        const std::string before = SceneReport(&ip);
        int result = -1;
        const bool failed =
            WithFailingAllocation(n, [&] { result = LoadSceneFile(&ip, scenePath.c_str(), error); });
        if (result == 1) {
            EXPECT_SAME_SCENE(SceneReport(&ip), whole);
            // What the report does not show, the saver node's text among it, is saved again as it was.
            EXPECT_EQ(SaveSceneFile(&ip, resavedPath.c_str(), error), 1) << error.data();
            EXPECT_TRUE(ReadFileBytes(resavedPath) == saved) << "the loaded scene saves another file";
        } else {
            EXPECT_SAME_SCENE(SceneReport(&ip), before);
            EXPECT_GT(error.Length(), 0);
        }
        return failed;
    });
    std::filesystem::remove(resavedPath);
    EXPECT_GT(runs, 0u);
    std::printf("%llu allocations swept\n", runs);
}

} // namespace

#endif // _WIN32
