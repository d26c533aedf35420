/*
 * Checks that the saver node carries one text through the host's chunked save and load. The
 * helpers wrap the in-memory MemorySave and MemoryLoad: TextChunk builds a text chunk that ends in
 * a zero byte, Load feeds a list of chunks to the node's Load, and SavedText runs Save and unwraps
 * the single chunk it must produce. Each test makes its own node, loads chunks in order and then
 * compares what the next save writes, so the effect of a load is seen only through the following
 * save.
 */
#include "quillex/savernode/saver_node.h"

#include "hostapi.h"
#include "memory_chunks.h"
#include "plugin_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The stored form ends in a zero byte, so an empty text becomes a one-byte chunk that holds only
// the terminator.
MemoryChunk TextChunk(const std::string& text) {
    MemoryChunk chunk{SAVER_TEXT_CHUNK, {text.begin(), text.end()}};
    chunk.data.push_back(0);
    return chunk;
}

// What a node saves: its chunks.
std::vector<MemoryChunk> Saved(QuillmereSaverTrackViewNode& node) {
    MemorySave save;
    EXPECT_EQ(node.Save(&save), IO_OK);
    // An open count of zero after Save means every chunk the node began was also ended.
    EXPECT_EQ(save.open, 0);
    return save.chunks;
}

// The text a node saves, checking that it saves exactly one text chunk.
std::string SavedText(QuillmereSaverTrackViewNode& node) {
    const std::vector<MemoryChunk> chunks = Saved(node);
    EXPECT_EQ(chunks.size(), 1u);
    if (chunks.empty())
        return "<nothing saved>";
    EXPECT_EQ(chunks[0].id, 0x0414);
    EXPECT_EQ(chunks[0].data.back(), 0) << "the text is saved with its terminator";
    // Drops the last byte, the terminator checked above; a chunk holding k, e, p, t and 0 gives
    // back "kept".
    return std::string(chunks[0].data.begin(), chunks[0].data.end() - 1);
}

void Load(QuillmereSaverTrackViewNode& node, std::vector<MemoryChunk> chunks) {
    MemoryLoad load(std::move(chunks));
    EXPECT_EQ(node.Load(&load), IO_OK);
}

TEST(SaverNode, Identity) {
    QuillmereSaverTrackViewNode node;
    EXPECT_EQ(node.ClassID(), Class_ID(0x6AF62CEC, 0x741D4C7F));
    EXPECT_EQ(node.SuperClassID(), SClass_ID(REF_TARGET_CLASS_ID));
    CStr name;
    node.GetClassName(name);
    EXPECT_STREQ(name.data(), "Quillmere");
    EXPECT_EQ(node.NumRefs(), 0);
}

TEST(SaverNode, ANewNodeSavesOneChunkWithTheEmptyText) {
    QuillmereSaverTrackViewNode node;
    EXPECT_EQ(SavedText(node), "");
}

TEST(SaverNode, AFailedWriteIsReportedToTheHost) {
    QuillmereSaverTrackViewNode node;
    MemorySave save;
    // Asks MemorySave to fail a write, so Save must pass IO_ERROR back instead of IO_OK.
    save.failingWrite = 1;
    EXPECT_EQ(node.Save(&save), IO_ERROR);
    EXPECT_EQ(save.open, 0) << "the chunk is ended all the same";
}

TEST(SaverNode, SavesTheLoadedTextUnchangedWhateverItsLength) {
    // Lengths just below, at and just above 512, and one far past it that ends in a marker, so a
    // text cut short cannot compare equal.
    const std::string texts[] = {"scene state 7", std::string(511, 'a'), std::string(512, 'b'),
                                 std::string(513, 'c'), std::string(70000, 'd') + "end"};
    for (const std::string& text : texts) {
        QuillmereSaverTrackViewNode node;
        Load(node, {TextChunk(text)});
        EXPECT_EQ(SavedText(node), text) << "a text of " << text.size() << " characters";
    }
}

TEST(SaverNode, AShorterTextAfterALongOneReplacesIt) {
    QuillmereSaverTrackViewNode node;
    Load(node, {TextChunk(std::string(2000, 'x'))});
    // The second load must leave no tail of the 2000-character text behind "short".
    Load(node, {TextChunk("short")});
    EXPECT_EQ(SavedText(node), "short");
}

TEST(SaverNode, AnEmptyStoredTextLeavesTheTextAsItWas) {
    QuillmereSaverTrackViewNode fresh;
    Load(fresh, {TextChunk("")});
    EXPECT_EQ(SavedText(fresh), "");

    QuillmereSaverTrackViewNode node;
    Load(node, {TextChunk("kept")});
    // A load that holds only an empty text keeps "kept" instead of clearing it.
    Load(node, {TextChunk("")});
    EXPECT_EQ(SavedText(node), "kept");
}

TEST(SaverNode, SkipsOtherChunksAndTakesTheLastNonEmptyText) {
    QuillmereSaverTrackViewNode node;
    // Chunks with other IDs are passed over; of the two non-empty texts, "second" wins, and the
    // empty one after it changes nothing.
    Load(node, {ChunkOf(0x0415, 42), TextChunk("first"), ChunkOf(0x0001, 1.5f), TextChunk("second"),
                TextChunk("")});
    EXPECT_EQ(SavedText(node), "second");
}

TEST(SaverNodeScene, ALoadedSceneSavesTheLongTextItWasSavedWith) {
    const std::string text = "state:" + std::string(3000, 's');
    Interface ip;
    // Registering the plugin classes lets the reload create the node again from its class ID.
    RegisterPluginSceneClasses(ip);
    auto* node = new QuillmereSaverTrackViewNode;
    Load(*node, {TextChunk(text)});
    ip.AddSceneObject(node);
    Interface loaded;
    // Writes ip's scene and reads it back into loaded, so the text has to come through the host's
    // scene save as well as the in-memory chunks.
    ASSERT_TRUE(ReloadScene(ip, loaded));
    ASSERT_EQ(loaded.NumSceneObjects(), 1);
    ReferenceTarget* object = loaded.GetSceneObject(0);
    // Checking the class ID first is what makes the static_cast to the saver node below valid.
    ASSERT_EQ(object->ClassID(), SAVER_NODE_CLASS_ID);
    EXPECT_EQ(SavedText(*static_cast<QuillmereSaverTrackViewNode*>(object)), text);
}

} // namespace
