// The reading rules of docs/exchange-format.md ("Resolving references, step by step"), followed
// literally by the tests' own reader, give every node of every bundled scene, exported in every way,
// its parent and its world transform as the host has them; a parent that no chunk holds is one that
// the host has and the file lacks.
#include "exchange_reader.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/export/export_driver.h"
#include "quillex/materials/export_lists.h"

#include "host/app/scene/scene_description.h"
#include "hostapi.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <set>

// Native only: the exports that the plug-in refuses (a light or a camera picked alone) show message
// boxes, which would block the Windows build's test; both builds write the same files
// (scripts/compare-builds.sh), so following the rules once covers both.
#ifndef _WIN32
namespace {

const std::string sourceDir = QX_SOURCE_DIR;

const char* const bundledScenes[] = {"scenes/all-kinds.json",     "scenes/cube.json",
                                     "scenes/exchange-demo.json", "scenes/format-example.json",
                                     "scenes/unmapped.json",      "scenes/meshes/quads.gltf"};

using Rows = std::array<float, 12>;

// C = A x B in the row-vector convention, as the page writes it.
Rows Multiply(const Rows& a, const Rows& b) {
    Rows c{};
    for (int row = 0; row < 4; ++row)
        for (int axis = 0; axis < 3; ++axis)
            c[row * 3 + axis] = a[row * 3] * b[axis] + a[row * 3 + 1] * b[3 + axis] +
                                a[row * 3 + 2] * b[6 + axis] + (row == 3 ? b[9 + axis] : 0.0f);
    return c;
}

Rows RowsOf(const Matrix3& tm) {
    Rows rows{};
    for (int row = 0; row < 4; ++row)
        for (int axis = 0; axis < 3; ++axis)
            rows[row * 3 + axis] = tm[row][axis];
    return rows;
}

bool Near(const Rows& a, const Rows& b) {
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= 1e-4f * std::max(1.0f, std::fabs(b[i]))))
            return false;
    return true;
}

uint32_t Low(uint64_t key) {
    return static_cast<uint32_t>(key);
}

bool IsNodeChunk(uint32_t id) {
    return id == CHUNK_NULL || id == CHUNK_LIGHT || id == CHUNK_CAMERA || id == CHUNK_MESH ||
           id == CHUNK_INSTANCE;
}

// An exchange file read by the page's rules: steps 1 to 4 and the tables they need.
struct ReadFile {
    ExchangeFile file;
    std::vector<const ExchangeChunk*> nodes;    // node chunks, in file order
    std::map<uint32_t, size_t> nodeByReference; // step 2, into nodes
    std::set<uint32_t> materials;               // step 2
    std::vector<uint32_t> parentField;          // step 3, by node
    std::vector<std::optional<size_t>> parent;  // step 3: the parent's place in nodes, none or missing
    std::vector<Rows> world;                    // step 4

    std::optional<size_t> Resolve(uint32_t reference) const {
        const auto found = nodeByReference.find(reference);
        return found == nodeByReference.end() ? std::nullopt : std::optional<size_t>(found->second);
    }
    bool IsHolder(size_t i) const { return nodes[i]->id == CHUNK_NULL && nodes[i]->key < 0x10000; }
};

ReadFile ReadByThePage(const Bytes& bytes) {
    ReadFile read;
    read.file = ParseExchangeFile(bytes);
    EXPECT_EQ(read.file.error, "");
    for (const ExchangeChunk& chunk : read.file.chunks) {
        if (IsNodeChunk(chunk.id)) {
            EXPECT_TRUE(read.nodeByReference.emplace(Low(chunk.key), read.nodes.size()).second)
                << chunk.name << ": two node chunks with the same low 32 bits of their keys";
            read.nodes.push_back(&chunk);
        }
        if (chunk.id == CHUNK_MATERIAL_LIST)
            for (const ExchangeChunk& material : chunk.children)
                read.materials.insert(Low(material.key));
    }
    std::vector<Rows> local;
    for (const ExchangeChunk* chunk : read.nodes) {
        PayloadReader head(chunk->payload);
        local.push_back(head.Transform());
        read.parentField.push_back(head.U32());
        read.parent.push_back(read.parentField.back() ? read.Resolve(read.parentField.back()) : std::nullopt);
    }
    // world(c) = local(c) x world(parent), at most as many steps as there are chunks.
    read.world.resize(read.nodes.size());
    for (size_t i = 0; i < read.nodes.size(); ++i) {
        std::vector<size_t> chain{i};
        while (read.parent[chain.back()] && chain.size() <= read.nodes.size())
            chain.push_back(*read.parent[chain.back()]);
        EXPECT_LE(chain.size(), read.nodes.size()) << read.nodes[i]->name << ": its parents form a cycle";
        Rows world = local[chain.back()];
        for (size_t k = chain.size() - 1; k-- > 0;)
            world = Multiply(local[chain[k]], world);
        read.world[i] = world;
    }
    return read;
}

enum class Mode { Scene, Selected, Object };

struct Export {
    std::string scene;
    Mode mode;
    std::string picked; // for Mode::Object the picked node's name
    size_t pickedAt;    // and its place among the scene's nodes (SceneHost::nodes)
};

std::string Describe(const Export& e) {
    const char* mode = e.mode == Mode::Scene      ? "Export Scene"
                       : e.mode == Mode::Selected ? "Export Selected"
                                                  : "Export Object";
    return e.scene + ", " + mode + (e.picked.empty() ? "" : " of " + e.picked);
}

void CollectNodes(INode* node, std::vector<INode*>& into) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        into.push_back(node->GetChildNode(i));
        CollectNodes(node->GetChildNode(i), into);
    }
}

// A host with the scene read in.
struct SceneHost {
    std::unique_ptr<Interface> host = std::make_unique<Interface>();
    std::vector<INode*> nodes; // every node below the root, depth first
    explicit SceneHost(const std::string& scene) {
        CStr error;
        EXPECT_TRUE(ReadSceneInput(host.get(), (sourceDir + "/" + scene).c_str(), error)) << error.data();
        CollectNodes(host->GetRootNode(), nodes);
    }
};

// Runs the export; empty bytes when the plug-in refused it (nothing paintable among the nodes asked for).
Bytes RunExport(SceneHost& scene, Mode mode, INode* picked) {
    UtilityRecord record;
    record.hostInterface = scene.host.get();
    record.rootNode = scene.host->GetRootNode();
    const std::string path = ::testing::TempDir() + "format-reading.bin";
    const int exported =
        ExportScene(record, path.c_str(), picked, mode == Mode::Selected ? SelectedNodes : AllNodes);
    ClearExportLists(record);
    if (!exported)
        return {};
    Bytes bytes = ReadFileBytes(path);
    std::remove(path.c_str());
    return bytes;
}

// What the checks of one export found, for the page's examples.
struct Findings {
    std::vector<std::string> laterParents;   // "child < parent": a parent that comes later in the file
    std::vector<std::string> missingParents; // "child < parent": a parent that no chunk holds
};

// Checks every node chunk of one export against the host: steps 3 to 7 of the page.
void CheckAgainstHost(const Export& e, SceneHost& scene, const ReadFile& read, Findings& findings) {
    SCOPED_TRACE(Describe(e));
    const TimeValue t = scene.host->GetTime();
    std::map<uint64_t, INode*> hostByKey;
    for (INode* node : scene.nodes)
        hostByKey[reinterpret_cast<uintptr_t>(node)] = node;
    const auto hostNode = [&](size_t i) -> INode* {
        // A holder stands for the mesh node whose chunk follows it (step 5).
        const ExchangeChunk* chunk = read.IsHolder(i) ? read.nodes[i + 1] : read.nodes[i];
        const auto found = hostByKey.find(chunk->key);
        return found == hostByKey.end() ? nullptr : found->second;
    };
    std::set<INode*> inFile;
    for (size_t i = 0; i < read.nodes.size(); ++i)
        inFile.insert(hostNode(i));

    for (size_t i = 0; i < read.nodes.size(); ++i) {
        const ExchangeChunk& chunk = *read.nodes[i];
        SCOPED_TRACE(chunk.name);
        if (read.IsHolder(i)) {
            ASSERT_LT(i + 1, read.nodes.size());
            const ExchangeChunk& mesh = *read.nodes[i + 1];
            EXPECT_EQ(mesh.id, CHUNK_MESH) << "a holder is followed by its mesh";
            EXPECT_EQ(read.parentField[i + 1], Low(chunk.key));
            EXPECT_EQ(PayloadReader(mesh.payload).Transform(), IdentityTransform());
            EXPECT_EQ(chunk.name, ("_" + mesh.name).substr(0, 254));
            continue;
        }
        INode* node = hostNode(i);
        ASSERT_NE(node, nullptr) << "a node key is the address of a node of the scene";
        EXPECT_GE(chunk.key, 0x10000u);
        INode* hostParent =
            node->GetParentNode() == scene.host->GetRootNode() ? nullptr : node->GetParentNode();
        const Rows hostWorld = RowsOf(node->GetObjTMAfterWSM(t));

        // The parent in the host's terms: a mesh after its holder has the holder's parent and place
        // (step 5).
        const size_t placed = read.parent[i] && *read.parent[i] + 1 == i && read.IsHolder(i - 1) ? i - 1 : i;
        const std::optional<size_t> parent = read.parent[placed];
        const uint32_t field = read.parentField[placed];
        if (field != 0 && !parent) {
            // A parent that is not exported: the host's parent, which no chunk holds.
            ASSERT_NE(hostParent, nullptr);
            EXPECT_EQ(field, Low(reinterpret_cast<uintptr_t>(hostParent)));
            EXPECT_EQ(inFile.count(hostParent), 0u);
            EXPECT_TRUE(Near(Multiply(read.world[i], RowsOf(hostParent->GetObjTMAfterWSM(t))), hostWorld))
                << "its transform is relative to the missing parent's object transform";
            findings.missingParents.push_back(chunk.name + " < " + hostParent->GetName());
            continue;
        }
        INode* readParent = parent ? hostNode(*parent) : nullptr;
        const bool meshInWorldSpace = e.mode != Mode::Scene && chunk.id == CHUNK_MESH;
        if (meshInWorldSpace)
            EXPECT_EQ(readParent, nullptr) << "Export Object and Export Selected write meshes in world space";
        else
            EXPECT_EQ(readParent, hostParent) << "read: " << (readParent ? readParent->GetName() : "none")
                                              << ", host: " << (hostParent ? hostParent->GetName() : "none");
        EXPECT_TRUE(Near(read.world[i], hostWorld)) << "world transform";
        if (read.parent[i] && *read.parent[i] > i)
            findings.laterParents.push_back(chunk.name + " < " + read.nodes[*read.parent[i]]->name);

        // Step 6 and 7: the references of the payload after the common head.
        PayloadReader rest(chunk.payload);
        rest.Transform();
        rest.U32();
        const auto expectTarget = [&](uint32_t reference) {
            const std::optional<size_t> target = read.Resolve(reference);
            ASSERT_TRUE(target) << "the target is in the file";
            EXPECT_EQ(hostNode(*target), node->GetTarget());
        };
        if (chunk.id == CHUNK_MESH || chunk.id == CHUNK_INSTANCE) {
            const uint32_t slots = rest.U32();
            for (uint32_t s = 0; s < slots; ++s) {
                const uint32_t material = rest.U32();
                EXPECT_TRUE(material == 0 || read.materials.count(material)) << "slot " << s;
            }
        }
        if (chunk.id == CHUNK_INSTANCE) {
            const std::optional<size_t> master = read.Resolve(rest.U32());
            ASSERT_TRUE(master);
            EXPECT_LT(*master, i);
            EXPECT_EQ(read.nodes[*master]->id, CHUNK_MESH);
            EXPECT_EQ(hostNode(*master)->GetObjectRef(), node->GetObjectRef());
        }
        if (chunk.id == CHUNK_LIGHT) {
            const uint32_t code = rest.U32();
            if (code == 1 || code == 3 || code == 5 || code == 7) {
                rest.Vec3();
                rest.F32();
                rest.F32();
                rest.F32();
                if (code >= 5)
                    rest.F32();
                expectTarget(rest.U32());
            }
        }
        if (chunk.id == CHUNK_CAMERA && rest.U32() == 1) {
            rest.F32();
            rest.F32();
            expectTarget(rest.U32());
        }
    }
    for (const ExchangeChunk* view : ChunksWithId(read.file, CHUNK_VIEW)) {
        if (PayloadReader(view->payload).I32() != -1)
            continue;
        const std::optional<size_t> camera = read.Resolve(Low(view->key));
        ASSERT_TRUE(camera) << "the view's camera is in the file";
        EXPECT_EQ(read.nodes[*camera]->key, view->key);
        EXPECT_EQ(read.nodes[*camera]->id, CHUNK_CAMERA);
    }
}

// The exports of a scene that the plug-in carries out: the whole scene, each node that the whole-scene
// export paints, picked, and the selection when it holds such a node. Exports that would be refused are
// not tried: in the Windows build the refusal's message box would wait for a user.
std::vector<Export> ExportsOf(const char* scene) {
    SceneHost host(scene);
    std::set<uint64_t> painted;
    for (const ExchangeChunk& chunk : ParseExchangeFile(RunExport(host, Mode::Scene, nullptr)).chunks)
        if (chunk.id == CHUNK_MESH || chunk.id == CHUNK_INSTANCE)
            painted.insert(chunk.key);
    std::vector<Export> runs{{scene, Mode::Scene, "", 0}};
    bool selected = false;
    for (size_t i = 0; i < host.nodes.size(); ++i) {
        if (!painted.count(reinterpret_cast<uintptr_t>(host.nodes[i])))
            continue;
        runs.push_back({scene, Mode::Object, host.nodes[i]->GetName(), i});
        selected = selected || host.nodes[i]->Selected();
    }
    if (selected)
        runs.push_back({scene, Mode::Selected, "", 0});
    return runs;
}

TEST(FormatReading, TheRulesGiveEveryNodeItsParentAndTransformAsTheHostHasThem) {
    std::map<std::string, Findings> found;
    int exports = 0;
    for (const char* scene : bundledScenes) {
        for (const Export& e : ExportsOf(scene)) {
            SceneHost host(scene);
            const Bytes bytes =
                RunExport(host, e.mode, e.mode == Mode::Object ? host.nodes[e.pickedAt] : nullptr);
            ASSERT_FALSE(bytes.empty()) << Describe(e) << " was refused";
            ++exports;
            const ReadFile read = ReadByThePage(bytes);
            CheckAgainstHost(e, host, read, found[Describe(e)]);
        }
    }
    EXPECT_GE(exports, 20);

    // The page's two examples.
    const std::vector<std::string> later = found["scenes/meshes/quads.gltf, Export Scene"].laterParents;
    EXPECT_NE(std::find(later.begin(), later.end(), "Split < QuadB"), later.end())
        << "the page: in the whole-scene export of quads.gltf, Split names QuadB, an instance later in the "
           "file";
    const std::vector<std::string> missing =
        found["scenes/meshes/quads.gltf, Export Object of QuadA"].missingParents;
    EXPECT_NE(std::find(missing.begin(), missing.end(), "Split Camera < Split"), missing.end())
        << "the page: Export Object of QuadA in quads.gltf holds Split Camera, whose parent Split is not in "
           "the file";
}

} // namespace
#endif // _WIN32
