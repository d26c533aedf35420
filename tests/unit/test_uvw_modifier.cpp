/*
 * Tests the modifier that writes stored per-face texture coordinates into map channel 1 of a
 * triangle mesh, and the local data that carries those coordinates through saving, loading and
 * cloning. MakeFaces builds meshes of unshared triangles, Data and Stored build local data whose
 * coordinates all differ, and Evaluate runs one ModifyObject with that data, optionally while host
 * allocations fail. The modifier tests cover map vertex and face counts, repetition or truncation
 * when face counts differ, untouched channels and geometry, and pass-through of other objects. The
 * local data tests cover the single chunk of a 4-byte count plus 36 bytes per face, malformed
 * chunks loading as empty data, and coordinates shared between clones. The last test saves and
 * reloads a whole scene through the host.
 */
#include "quillex/modifier/uvw_modifier.h"

#include "hostapi.h"
#include "memory_chunks.h"
#include "plugin_classes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// A mesh of `faceCount` triangles, each on three vertices of its own.
void MakeFaces(Mesh& mesh, int faceCount) {
    // Every face gets three vertices of its own, so face i uses vertices 3i, 3i+1 and 3i+2; with
    // faceCount 2 that is vertices 0 to 5.
    mesh.setNumVerts(3 * faceCount);
    mesh.setNumFaces(faceCount);
    for (int i = 0; i < 3 * faceCount; ++i)
        mesh.setVert(i, Point3(float(i), 1.0f, 2.0f));
    for (int i = 0; i < faceCount; ++i)
        mesh.faces[i].setVerts(3 * i, 3 * i + 1, 3 * i + 2);
}

// Distinct coordinates: entry j is (j, j / 2, -j).
Point3 Stored(int j) {
    // All three components change with j, so a map vertex holding the wrong entry fails its
    // equality check; entry 5 is (5, 2.5, -5).
    return Point3(float(j), float(j) / 2.0f, -float(j));
}

// Local data for faceCount faces with three coordinates per face, coordinate j being Stored(j);
// faceCount 2 gives Stored(0) to Stored(5).
std::unique_ptr<UVWLocalModData> Data(int faceCount) {
    auto data = std::make_unique<UVWLocalModData>();
    Coordinates coordinates = NewCoordinates(3 * size_t(faceCount));
    for (int j = 0; j < 3 * faceCount; ++j)
        coordinates[j] = Stored(j);
    // The coordinate buffer is moved in together with the number of faces it covers.
    data->SetCoordinates(std::move(coordinates), faceCount);
    return data;
}

// One evaluation of the modifier on obj with a context that holds a copy of data (or no data), with
// the host's allocations failing during ModifyObject when asked; the object the state holds after it.
Object* Evaluate(Object& obj, LocalModData* data, bool allocationFails = false) {
    QuillmereExchangeUVModifier modifier;
    // The context carries no matrix and no box, only the local data, which may be null.
    ModContext context(nullptr, nullptr, data);
    ObjectState state(&obj);
    // Failures are switched on only around ModifyObject, so the mesh setup before and the checks
    // after allocate normally.
    SetHostAllocationFailure(allocationFails);
    modifier.ModifyObject(0, context, &state, nullptr);
    SetHostAllocationFailure(false);
    // Callers that expect no object check this for null; the others only look at the mesh they
    // passed in.
    return state.obj;
}

// Geometry that is not a triangle mesh, counting what the modifier does to it.
class ProbeObject : public GeomObject {
  public:
    // A class ID other than the triangle-mesh one, so the modifier does not take this object for a
    // triangle mesh.
    Class_ID ClassID() override { return Class_ID(BOXOBJ_CLASS_ID, 0); }
    // Counts the modifier's notifications; the pass-through test expects the count to stay 0.
    void PointsWereChanged() override { ++pointChanges; }
    int pointChanges = 0;
};

// Channel 1 face i must use map vertices 3i, 3i+1 and 3i+2, with no vertex shared between faces;
// face 2 corner 1 is map vertex 7.
void ExpectOwnCornersPerFace(const Mesh& mesh) {
    ASSERT_NE(mesh.mapFaces(1), nullptr);
    for (int i = 0; i < mesh.numFaces; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(mesh.mapFaces(1)[i].t[k], DWORD(3 * i + k)) << "face " << i << " corner " << k;
}

// Four faces and data for two: map vertex j takes Stored(j % 6), so faces 2 and 3 repeat faces 0
// and 1; map vertex 8 holds Stored(2).
TEST(UVWModifier, RepeatsTheStoredCoordinatesWhenTheMeshHasMoreFaces) {
    TriObject tri;
    MakeFaces(tri.mesh, 4);
    auto data = Data(2);
    Evaluate(tri, data.get());
    ASSERT_EQ(tri.mesh.numTVerts, 12);
    ExpectOwnCornersPerFace(tri.mesh);
    for (int j = 0; j < 12; ++j)
        EXPECT_EQ(tri.mesh.mapVerts(1)[j], Stored(j % 6)) << "map vertex " << j;
}

// Two faces and data for four: only the first 6 coordinates are used.
TEST(UVWModifier, IgnoresTheSurplusWhenTheMeshHasFewerFacesAndKeepsItStored) {
    TriObject tri;
    MakeFaces(tri.mesh, 2);
    auto data = Data(4);
    Evaluate(tri, data.get());
    ASSERT_EQ(tri.mesh.numTVerts, 6);
    ExpectOwnCornersPerFace(tri.mesh);
    for (int j = 0; j < 6; ++j)
        EXPECT_EQ(tri.mesh.mapVerts(1)[j], Stored(j));

    // The unused faces are still saved: 4 count bytes plus 36 bytes for each of the 4 faces, 148
    // bytes.
    QuillmereExchangeUVModifier modifier;
    MemorySave save;
    modifier.SaveLocalData(&save, data.get());
    ASSERT_EQ(save.chunks.size(), 1u);
    EXPECT_EQ(save.chunks[0].data.size(), 4u + 4 * 36);
}

// Nine map vertices is already three per face for 3 faces, so the same buffer is expected back;
// the map faces, all pointing at vertex 0, must still be rebuilt.
TEST(UVWModifier, KeepsMapVerticesOfTheRightCountAndRebuildsTheMapFaces) {
    TriObject tri;
    MakeFaces(tri.mesh, 3);
    tri.mesh.setNumTVerts(9);
    tri.mesh.setNumTVFaces(3);
    for (int i = 0; i < 3; ++i)
        tri.mesh.mapFaces(1)[i].setTVerts(0, 0, 0);
    const UVVert* before = tri.mesh.mapVerts(1);
    auto data = Data(3);
    Evaluate(tri, data.get());
    EXPECT_EQ(tri.mesh.mapVerts(1), before) << "the map vertices were reallocated";
    ExpectOwnCornersPerFace(tri.mesh);
    EXPECT_EQ(tri.mesh.mapVerts(1)[8], Stored(8));
}

// Four map vertices are too few for 3 faces, so the count must become 9, and the one face of data
// is repeated over all three.
TEST(UVWModifier, ResizesMapVerticesToThreePerFace) {
    TriObject tri;
    MakeFaces(tri.mesh, 3);
    tri.mesh.setNumTVerts(4);
    tri.mesh.setNumTVFaces(3);
    auto data = Data(1);
    Evaluate(tri, data.get());
    EXPECT_EQ(tri.mesh.numTVerts, 9);
    EXPECT_EQ(tri.mesh.getNumMapFaces(1), 3);
    ExpectOwnCornersPerFace(tri.mesh);
}

TEST(UVWModifier, ChangesMapChannelOneOnly) {
    TriObject tri;
    MakeFaces(tri.mesh, 2);
    tri.mesh.setNumMapVerts(2, 1);
    tri.mesh.mapVerts(2)[0] = Point3(0.25f, 0.5f, 0.75f);
    tri.mesh.setNumMapFaces(2, 2);
    // A full copy of the mesh, to compare the geometry byte for byte and channel 2 after the
    // evaluation.
    const Mesh before = tri.mesh;
    auto data = Data(2);
    Evaluate(tri, data.get());

    ASSERT_EQ(tri.mesh.numVerts, before.numVerts);
    ASSERT_EQ(tri.mesh.numFaces, before.numFaces);
    EXPECT_EQ(std::memcmp(tri.mesh.verts, before.verts, sizeof(Point3) * before.numVerts), 0);
    EXPECT_EQ(std::memcmp(tri.mesh.faces, before.faces, sizeof(Face) * before.numFaces), 0);
    ASSERT_EQ(tri.mesh.getNumMapVerts(2), 1);
    EXPECT_EQ(tri.mesh.mapVerts(2)[0], Point3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(tri.mesh.getNumMapFaces(2), 2);
    // Channels 0 and 3 must not be switched on as a side effect.
    EXPECT_FALSE(tri.mesh.mapSupport(0));
    EXPECT_FALSE(tri.mesh.mapSupport(3));
}

// While the host cannot allocate, channel 1 keeps the vertices and faces it had: nothing is written
// past arrays that could not be resized, and the evaluation gives no object rather than that mesh.
TEST(UVWModifier, LeavesChannelOneAsItWasWhenTheHostCannotAllocate) {
    struct Case {
        const char* what;
        int mapVerts; // -1: no channel 1
        int mapFaces;
    };
    // Each case leaves channel 1 short of the 9 map vertices and 3 map faces that 3 faces need, or
    // leaves it absent.
    const Case cases[] = {
        {"too few map vertices", 4, 3},
        {"too few map faces", 9, 1},
        {"too few of both", 2, 2},
        {"no channel 1", -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TriObject tri;
        MakeFaces(tri.mesh, 3);
        if (c.mapVerts >= 0) {
            tri.mesh.setNumTVerts(c.mapVerts);
            tri.mesh.setNumTVFaces(c.mapFaces);
            for (int j = 0; j < c.mapVerts; ++j)
                tri.mesh.tVerts[j] = Point3(0.25f * float(j), 0.5f, 0.0f);
            for (int i = 0; i < c.mapFaces; ++i)
                tri.mesh.tvFace[i].setTVerts(0, 1, DWORD(i));
        }
        const Mesh before = tri.mesh;
        auto data = Data(3);
        EXPECT_EQ(Evaluate(tri, data.get(), true), nullptr);

        ASSERT_EQ(tri.mesh.mapSupport(1), before.mapSupport(1));
        ASSERT_EQ(tri.mesh.getNumMapVerts(1), before.getNumMapVerts(1));
        ASSERT_EQ(tri.mesh.getNumMapFaces(1), before.getNumMapFaces(1));
        for (int j = 0; j < before.getNumMapVerts(1); ++j)
            EXPECT_EQ(tri.mesh.mapVerts(1)[j], before.mapVerts(1)[j]) << "map vertex " << j;
        for (int i = 0; i < before.getNumMapFaces(1); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(tri.mesh.mapFaces(1)[i].t[k], before.mapFaces(1)[i].t[k]) << "face " << i;
        // Even when the evaluation fails, the mesh is told once that its points changed.
        EXPECT_EQ(tri.pointChanges, 1);
    }
}

TEST(UVWModifier, PassesAnObjectThatIsNotATriangleMeshThroughUntouched) {
    ProbeObject probe;
    auto data = Data(1);
    Evaluate(probe, data.get());
    EXPECT_EQ(probe.pointChanges, 0);
}

// Null data and default-constructed data without coordinates are both expected to leave channel 1
// with its single map vertex.
TEST(UVWModifier, LeavesTheMappingAsItWasWithoutData) {
    auto empty = std::make_unique<UVWLocalModData>();
    for (UVWLocalModData* data : {static_cast<UVWLocalModData*>(nullptr), empty.get()}) {
        TriObject tri;
        MakeFaces(tri.mesh, 2);
        tri.mesh.setNumTVerts(1);
        tri.mesh.tVerts[0] = Point3(0.5f, 0.5f, 0.0f);
        tri.mesh.setNumTVFaces(2);
        Evaluate(tri, data);
        EXPECT_EQ(tri.mesh.numTVerts, 1) << (data ? "empty data" : "no data");
        EXPECT_EQ(tri.mesh.tVerts[0], Point3(0.5f, 0.5f, 0.0f));
        EXPECT_EQ(tri.pointChanges, 1) << "the mesh is still told that its points changed";
    }
}

// The class ID is the same one the third class descriptor reports in the module tests; the
// modifier has one reference slot, and that slot is empty.
TEST(UVWModifier, Identity) {
    QuillmereExchangeUVModifier modifier;
    EXPECT_EQ(modifier.ClassID(), Class_ID(0x39A65B50, 0x52304CA9));
    EXPECT_EQ(modifier.SuperClassID(), SClass_ID(OSM_CLASS_ID));
    EXPECT_EQ(modifier.InputType(), triObjectClassID);
    EXPECT_EQ(modifier.ChannelsUsed(), 5u);
    EXPECT_EQ(modifier.ChannelsChanged(), 0x80003FFFu);
    EXPECT_TRUE(modifier.ChangesSelType());
    ModContext context;
    EXPECT_TRUE(modifier.DependOnTopology(context));
    EXPECT_EQ(modifier.NumRefs(), 1);
    EXPECT_EQ(modifier.GetReference(0), nullptr);
    EXPECT_EQ(modifier.NumSubs(), 0);
    EXPECT_EQ(modifier.LocalValidity(100), FOREVER);
}

TEST(UVWModifier, CloneIsAFreshModifierOfItsOwnClass) {
    // The remap finds no mapping for any target.
    struct NoRemap : RemapDir {
        ReferenceTarget* FindMapping(ReferenceTarget*) override { return nullptr; }
    } remap;
    auto* modifier = new QuillmereExchangeUVModifier;
    ReferenceTarget* copy = modifier->Clone(remap);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, modifier);
    EXPECT_EQ(copy->ClassID(), UVW_MODIFIER_CLASS_ID);
    copy->DeleteThis();
    modifier->DeleteThis();
}

// ---------------------------------------------------------------------------------------------------
// Local data: saving, loading, cloning
// ---------------------------------------------------------------------------------------------------

std::vector<unsigned char> BytesOf(const UVWLocalModData& data) {
    // The chunk payload: the face count's 4 bytes, then the raw coordinates at 36 bytes per face;
    // 3 faces give 112 bytes.
    std::vector<unsigned char> bytes(4 + 36 * size_t(data.numFaces));
    std::memcpy(bytes.data(), &data.numFaces, 4);
    std::memcpy(bytes.data() + 4, data.uvw, 36 * size_t(data.numFaces));
    return bytes;
}

// LoadLocalData must report IO_OK and give back an object even for a malformed chunk; the result
// is owned by the returned pointer.
std::unique_ptr<UVWLocalModData> Load(std::vector<MemoryChunk> chunks) {
    QuillmereExchangeUVModifier modifier;
    MemoryLoad load(std::move(chunks));
    LocalModData* loaded = nullptr;
    EXPECT_EQ(modifier.LoadLocalData(&load, &loaded), IO_OK);
    EXPECT_NE(loaded, nullptr);
    return std::unique_ptr<UVWLocalModData>(static_cast<UVWLocalModData*>(loaded));
}

// Empty data is zero faces together with a null coordinate pointer.
void ExpectEmpty(const UVWLocalModData& data) {
    EXPECT_EQ(data.numFaces, 0);
    EXPECT_EQ(data.uvw, nullptr);
}

TEST(UVWLocalData, SavesOneChunkWithTheFaceCountAndTheCoordinates) {
    auto data = Data(3);
    QuillmereExchangeUVModifier modifier;
    MemorySave save;
    EXPECT_EQ(modifier.SaveLocalData(&save, data.get()), IO_OK);
    ASSERT_EQ(save.chunks.size(), 1u);
    EXPECT_EQ(save.chunks[0].id, 100);
    EXPECT_EQ(save.chunks[0].data, BytesOf(*data));
}

TEST(UVWLocalData, AFailedWriteOfTheCountOrTheCoordinatesIsReportedToTheHost) {
    auto data = Data(3);
    QuillmereExchangeUVModifier modifier;
    // Write 1 is the count and write 2 the coordinates; either failure must reach the host as
    // IO_ERROR.
    for (const int failing : {1, 2}) {
        SCOPED_TRACE("write " + std::to_string(failing) + " fails");
        MemorySave save;
        save.failingWrite = failing;
        EXPECT_EQ(modifier.SaveLocalData(&save, data.get()), IO_ERROR);
        EXPECT_EQ(save.open, 0) << "the chunk is ended all the same";
    }
}

// Empty data writes no chunk at all, and loading from no chunks still yields an allocated, empty
// object.
TEST(UVWLocalData, SavesNothingForEmptyDataAndLoadsThatBackAsEmpty) {
    UVWLocalModData empty;
    QuillmereExchangeUVModifier modifier;
    MemorySave save;
    EXPECT_EQ(modifier.SaveLocalData(&save, &empty), IO_OK);
    EXPECT_TRUE(save.chunks.empty());
    ExpectEmpty(*Load(save.chunks));
}

TEST(UVWLocalData, LoadsWhatWasSavedAndSkipsOtherChunks) {
    auto data = Data(2);
    QuillmereExchangeUVModifier modifier;
    MemorySave save;
    modifier.SaveLocalData(&save, data.get());
    // The chunks with ids 7 and 101 on either side of the saved chunk must be passed over.
    std::vector<MemoryChunk> chunks = {ChunkOf(7, 123456), save.chunks[0], ChunkOf(101, -1)};
    auto loaded = Load(chunks);
    ASSERT_EQ(loaded->numFaces, 2);
    EXPECT_EQ(BytesOf(*loaded), BytesOf(*data));
}

// Each case breaks the rule that a non-negative count is followed by exactly count × 36 bytes; a
// count of 2 followed by one face's 36 bytes is refused.
TEST(UVWLocalData, LoadsACountThatDoesNotMatchItsChunkAsEmptyData) {
    const Point3 face[3] = {Point3(1.0f, 2.0f, 3.0f), Point3(4.0f, 5.0f, 6.0f), Point3(7.0f, 8.0f, 9.0f)};
    struct Case {
        const char* what;
        MemoryChunk chunk;
    };
    const Case cases[] = {
        {"negative count", ChunkOf(UVW_DATA_CHUNK, -1, face)},
        {"count beyond the coordinates", ChunkOf(UVW_DATA_CHUNK, 2, face)},
        {"coordinates beyond the count", ChunkOf(UVW_DATA_CHUNK, 1, face, face)},
        {"huge count", ChunkOf(UVW_DATA_CHUNK, 0x7FFFFFFF, face)},
        {"count whose bytes overflow 32 bits", ChunkOf(UVW_DATA_CHUNK, 0x071C71C8, face)},
        {"part of a face", ChunkOf(UVW_DATA_CHUNK, 1, face[0], face[1])},
        {"part of the count", MemoryChunk{UVW_DATA_CHUNK, {1, 0, 0}}},
        {"zero faces", ChunkOf(UVW_DATA_CHUNK, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectEmpty(*Load({c.chunk}));
    }
}

// Coordinates of many faces are read in blocks that grow: they come back whole, and a chunk that holds
// one coordinate less or one face more than its count is refused only at its end.
TEST(UVWLocalData, LoadsManyFacesWholeAndRefusesOnesThatMissTheirCountAtTheEnd) {
    // 20000 faces make 4 + 720000 bytes, enough to need more than one read block.
    auto data = Data(20000);
    const std::vector<unsigned char> bytes = BytesOf(*data);
    auto loaded = Load({MemoryChunk{UVW_DATA_CHUNK, bytes}});
    ASSERT_EQ(loaded->numFaces, 20000);
    EXPECT_EQ(BytesOf(*loaded), bytes);

    // Dropping the last 12 bytes removes one coordinate; the loop below appends the 36 bytes of
    // face 0 again to make one face too many.
    std::vector<unsigned char> shortOfOne(bytes.begin(), bytes.end() - 12);
    ExpectEmpty(*Load({MemoryChunk{UVW_DATA_CHUNK, shortOfOne}}));
    std::vector<unsigned char> withOneMore = bytes;
    withOneMore.insert(withOneMore.end(), bytes.begin() + 4, bytes.begin() + 40);
    ExpectEmpty(*Load({MemoryChunk{UVW_DATA_CHUNK, withOneMore}}));
}

// A valid chunk followed by a bad one with the same id does not keep the first one's coordinates.
TEST(UVWLocalData, ABadChunkAfterAGoodOneLeavesTheDataEmpty) {
    auto data = Data(1);
    auto loaded = Load({MemoryChunk{UVW_DATA_CHUNK, BytesOf(*data)}, ChunkOf(UVW_DATA_CHUNK, 5, 0.0f)});
    ExpectEmpty(*loaded);
}

TEST(UVWLocalData, CloneOfEmptyDataIsEmpty) {
    UVWLocalModData empty;
    std::unique_ptr<LocalModData> copy(empty.Clone());
    ExpectEmpty(static_cast<UVWLocalModData&>(*copy));
}

// A clone shares the coordinates instead of copying them, and each of the two keeps them for as long as
// it lives, whichever goes first.
TEST(UVWLocalData, CloneSharesTheCoordinatesAndOutlivesItsSource) {
    // Both orders of destruction are tried, and the second-generation clone must hold the same
    // bytes after either one is freed.
    for (const bool sourceFirst : {true, false}) {
        SCOPED_TRACE(sourceFirst ? "source freed first" : "clone freed first");
        auto data = Data(2);
        const std::vector<unsigned char> original = BytesOf(*data);
        std::unique_ptr<LocalModData> copy(data->Clone());
        auto* cloned = static_cast<UVWLocalModData*>(copy.get());
        EXPECT_EQ(cloned->uvw, data->uvw);
        std::unique_ptr<LocalModData> secondCopy(cloned->Clone());
        if (sourceFirst)
            data.reset();
        else
            copy.reset();
        const auto& survivor = sourceFirst ? *cloned : *data;
        EXPECT_EQ(BytesOf(survivor), original);
        EXPECT_EQ(BytesOf(static_cast<UVWLocalModData&>(*secondCopy)), original);
    }
}

// SetCoordinates replaces the coordinates of this object only; the clone still holds the original
// 6.
TEST(UVWLocalData, NewCoordinatesReplaceTheOldOnesOnlyInTheDataThatTakesThem) {
    auto data = Data(2);
    const std::vector<unsigned char> original = BytesOf(*data);
    std::unique_ptr<LocalModData> copy(data->Clone());
    Coordinates three = NewCoordinates(3);
    for (int j = 0; j < 3; ++j)
        three[j] = Stored(7 + j);
    data->SetCoordinates(std::move(three), 1);
    EXPECT_EQ(data->numFaces, 1);
    EXPECT_EQ(data->uvw[2], Stored(9));
    EXPECT_EQ(BytesOf(static_cast<UVWLocalModData&>(*copy)), original);
    // A zero face count makes the data empty, even with a 3-coordinate buffer passed in.
    data->SetCoordinates(NewCoordinates(3), 0);
    ExpectEmpty(*data);
}

// ---------------------------------------------------------------------------------------------------
// Through the host's scene file
// ---------------------------------------------------------------------------------------------------

std::vector<Point3> EvaluatedCoordinates(INode* node) {
    // Evaluates at time 0; anything other than a triangle mesh gives an empty list, so the
    // comparisons below fail.
    const ObjectState& state = node->EvalWorldState(0);
    if (!state.obj || !state.obj->IsSubClassOf(triObjectClassID))
        return {};
    const Mesh& mesh = static_cast<TriObject*>(state.obj)->mesh;
    return std::vector<Point3>(mesh.tVerts, mesh.tVerts + mesh.numTVerts);
}

// A 2-face mesh with 3-face data evaluates to 6 coordinates, and after the reload the stored local
// data must still hold all 3 faces.
TEST(UVWModifierScene, ALoadedSceneEvaluatesToTheSavedCoordinatesAndKeepsTheSurplus) {
    Interface ip;
    RegisterPluginSceneClasses(ip);
    TriObject* tri = CreateNewTriObject();
    MakeFaces(tri->mesh, 2);
    IDerivedObject* saved = CreateDerivedObject(tri);
    auto data = Data(3);
    Matrix3 identity;
    Box3 empty;
    saved->AddModifier(new QuillmereExchangeUVModifier, new ModContext(&identity, &empty, data.get()), 0);
    auto* painted = new INode("painted");
    painted->SetObjectRef(saved);
    ip.GetRootNode()->AttachChild(painted);
    const std::vector<Point3> coordinates = EvaluatedCoordinates(painted);
    ASSERT_EQ(coordinates.size(), 6u);

    Interface loaded;
    // The reload fills a second Interface, so the node and modifier examined below come only from
    // the saved scene.
    ASSERT_TRUE(ReloadScene(ip, loaded));
    ASSERT_EQ(loaded.GetRootNode()->NumberOfChildren(), 1);
    INode* node = loaded.GetRootNode()->GetChildNode(0);
    EXPECT_EQ(EvaluatedCoordinates(node), coordinates);
    auto* derived = static_cast<IDerivedObject*>(node->GetObjectRef());
    ASSERT_EQ(derived->SuperClassID(), SClass_ID(GEN_DERIVOB_CLASS_ID));
    ASSERT_EQ(derived->NumModifiers(), 1);
    EXPECT_EQ(derived->GetModifier(0)->ClassID(), UVW_MODIFIER_CLASS_ID);
    const auto* stored = static_cast<const UVWLocalModData*>(derived->GetModContext(0)->localData);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->numFaces, 3);
    EXPECT_EQ(BytesOf(*stored), BytesOf(*data));
}

} // namespace
