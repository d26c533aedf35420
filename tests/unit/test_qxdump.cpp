// qxdump's decoder: the fields it decodes from the exporter's files agree with the tests' own reader,
// return files are told apart and their change masks named, and crafted faults are reported with
// their offsets.
#include "export_scenes.h"
#include "exchange_reader.h"
#include "host/app/scene/scene_description.h"
#include "painter/core/return_file.h"
#include "quillex/exchange/chunk_file.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/materials/export_lists.h"
#include "tools/qxdump/file_decoder.h"
#include "tools/qxdump/uv_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Prints lowercase hex with a 0x prefix, the form the decoder uses for keys, parents and slots; so
// 0xABCD becomes "0xabcd", which is why the --uv lookup below passes that spelling.
std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
    return text;
}

// Decodes with the full option set, so arrays such as vertices come back whole rather than as the
// count-and-first summary that default options give.
DumpJson Decode(const Bytes& bytes) {
    DecodeOptions full;
    full.full = true;
    return DecodeFile(bytes, full);
}

// The ASSERT on the count returns only from this helper, so a length mismatch stops the element
// comparison but not the calling test.
void ExpectFloats(const DumpJson& decoded, const float* expected, size_t count, const std::string& what) {
    ASSERT_EQ(decoded.size(), count) << what;
    for (size_t i = 0; i < count; ++i)
        EXPECT_FLOAT_EQ(decoded[i].get<float>(), expected[i]) << what << " [" << i << "]";
}

// Compares the decoded fields of one chunk with its payload as the tests' reader reads it.
void ExpectSameFields(const ExchangeChunk& chunk, const DumpJson& decoded) {
    SCOPED_TRACE(chunk.name);
    const DumpJson& fields = decoded["fields"];
    // PayloadReader reads sequentially, so the blocks below must read fields in the payload's own
    // order: transform and parent, then slots, then master or mesh data; reordering them would
    // compare the wrong bytes.
    PayloadReader in(chunk.payload);
    if (chunk.id == CHUNK_MESH || chunk.id == CHUNK_NULL || chunk.id == CHUNK_INSTANCE) {
        // Twelve floats are read here, while the decoder nests them as rows; the rows are
        // flattened so both can be compared element by element.
        std::array<float, 12> tm = in.Transform();
        std::vector<float> rows;
        for (const DumpJson& row : fields["transform"])
            for (const DumpJson& value : row)
                rows.push_back(value.get<float>());
        ExpectFloats(DumpJson(rows), tm.data(), 12, "transform");
        EXPECT_EQ(fields["parent"], Hex(in.U32()));
    }
    if (chunk.id == CHUNK_MESH || chunk.id == CHUNK_INSTANCE) {
        uint32_t slots = in.U32();
        ASSERT_EQ(fields["slots"].size(), slots);
        for (uint32_t i = 0; i < slots; ++i)
            EXPECT_EQ(fields["slots"][i], Hex(in.U32()));
    }
    if (chunk.id == CHUNK_INSTANCE) {
        EXPECT_EQ(fields["master"], Hex(in.U32()));
    }
    if (chunk.id == CHUNK_MESH) {
        int32_t verts = in.I32();
        ASSERT_EQ(fields["vertices"].size(), size_t(verts));
        for (int32_t i = 0; i < verts; ++i)
            ExpectFloats(fields["vertices"][i], in.Vec3().data(), 3, "vertex");
        int32_t faces = in.I32();
        ASSERT_EQ(fields["faces"].size(), size_t(faces));
        for (int32_t i = 0; i < faces; ++i) {
            const DumpJson& face = fields["faces"][i];
            EXPECT_EQ(face["verts"], DumpJson({in.U32(), in.U32(), in.U32()}));
            // The face flags word packs the material id in its top 16 bits and the hidden flag in
            // the bit with value 8; for example, 0x00030008 decodes as matId 3, hidden true.
            uint32_t flags = in.U32();
            EXPECT_EQ(face["matId"], flags >> 16);
            EXPECT_EQ(face["hidden"], (flags & 8) != 0);
        }
        // Each texture face carries three corners of three floats each, read as Vec3s in corner
        // order.
        int32_t textureFaces = in.I32();
        ASSERT_EQ(fields["textureCorners"].size(), size_t(textureFaces));
        for (int32_t i = 0; i < textureFaces; ++i)
            for (int c = 0; c < 3; ++c)
                ExpectFloats(fields["textureCorners"][i][c], in.Vec3().data(), 3, "corner");
    }
    if (chunk.id == CHUNK_MATERIAL) {
        ExpectFloats(fields["diffuse"]["colour"], in.Vec3().data(), 3, "diffuse colour");
        EXPECT_FLOAT_EQ(fields["diffuse"]["amount"].get<float>(), in.F32());
        EXPECT_EQ(fields["diffuse"]["state"], in.I32());
        EXPECT_EQ(fields["diffuse"]["texture"], in.String());
    }
    if (chunk.id == CHUNK_ENVIRONMENT)
        ExpectFloats(fields["colour"], in.Vec3().data(), 3, "colour");
}

// The exporter's own output is decoded and checked chunk by chunk against ExchangeReader, so the
// decoder and the tests' reader must agree on every field of every chunk they both understand.
TEST(Qxdump, DecodesEveryChunkOfAnExportedSceneAsTheTestsReaderReadsIt) {
    UtilityRecord record = NewSceneRecord();
    CStr error;
    ASSERT_TRUE(ReadSceneInput(record.hostInterface, QX_SOURCE_DIR "/scenes/exchange-demo.json", error))
        << error;
    ExchangeFile file = ExportAndRead(record, "qxdump-demo.bin", nullptr, AllNodes);
    // Clears the record's export lists once the file is written; the decode below reads only the
    // file on disk.
    ClearExportLists(record);
    ASSERT_EQ(file.error, "");
    DumpJson decoded = Decode(ReadFileBytes(TempFilePath("qxdump-demo.bin")));

    EXPECT_EQ(decoded["kind"], "exchange");
    EXPECT_EQ(decoded["problems"], DumpJson::array()) << decoded["problems"].dump();
    ASSERT_EQ(decoded["chunks"].size(), file.chunks.size());
    for (size_t i = 0; i < file.chunks.size(); ++i) {
        const ExchangeChunk& chunk = file.chunks[i];
        const DumpJson& got = decoded["chunks"][i];
        EXPECT_EQ(got["id"], chunk.id);
        EXPECT_EQ(got["key"], Hex(chunk.key));
        EXPECT_EQ(got["size"], chunk.size);
        EXPECT_EQ(got["name"], chunk.name);
        ExpectSameFields(chunk, got);
        // A chunk without children may omit the key, so a missing "children" counts as zero.
        ASSERT_EQ(got.contains("children") ? got["children"].size() : 0u, chunk.children.size());
        for (size_t c = 0; c < chunk.children.size(); ++c) {
            EXPECT_EQ(got["children"][c]["key"], Hex(chunk.children[c].key));
            ExpectSameFields(chunk.children[c], got["children"][c]);
        }
    }
    EXPECT_EQ(ChunksWithId(file, CHUNK_MESH).size(), 3u)
        << "floor, one crate, lamp: the fields above were compared";

    // Default options summarise long arrays; the floor's 25 vertices come back as a count plus
    // only the first four.
    DumpJson summarised = DecodeFile(ReadFileBytes(TempFilePath("qxdump-demo.bin")), DecodeOptions());
    const DumpJson& floor = summarised["chunks"][2]["fields"];
    EXPECT_EQ(floor["vertices"]["count"], 25);
    EXPECT_EQ(floor["vertices"]["first"].size(), 4u);
}

TEST(Qxdump, TellsAReturnFileAndNamesTheBitsOfItsChangeMask) {
    std::string path = TempFilePath("qxdump-return.bin");
    {
        ChunkFile out;
        ASSERT_TRUE(out.Open(path.c_str(), ChunkFile::ForWriting));
        ReturnMaterial material;
        // The bits OR together to 0x40000405; 0x40000000 is bit 30, which has no name and is
        // listed as "(unused bit 30)", after the three named changes in ascending bit order.
        material.changeMask = 0x1 | 0x4 | 0x400 | 0x40000000;
        material.diffuseColour[0] = 0.25f;
        material.diffuseFile = "C:\\paint\\crate.png";
        material.specularSwitch = 7; // any value but 0 turns a map on
        ASSERT_TRUE(WriteReturnMaterial(out, 0x1234, "Wood", material));
        // Eighteen floats make two faces of three corners with u, v, w; the second face's corners
        // reach past 1 and wrap onto the first face's corner.
        ASSERT_TRUE(WriteReturnUV(out, 0xABCD, "Quad",
                                  {0, 0, 0, 1, 0, 0, 1, 1, 0, 0.5f, 0.5f, 0, 1.5f, 0.5f, 0, 0.5f, 1.5f, 0}));
        out.Close();
    }
    DumpJson decoded = Decode(ReadFileBytes(path));
    EXPECT_EQ(decoded["kind"], "return");
    EXPECT_EQ(decoded["problems"], DumpJson::array()) << decoded["problems"].dump();
    const DumpJson& fields = decoded["chunks"][0]["fields"];
    EXPECT_EQ(fields["mask"], "0x40000405");
    EXPECT_EQ(fields["changes"],
              DumpJson({"diffuse colour", "diffuse file", "specular switch", "(unused bit 30)"}));
    EXPECT_FLOAT_EQ(fields["diffuse"]["colour"][0].get<float>(), 0.25f);
    EXPECT_EQ(fields["diffuse"]["texture"], "C:\\paint\\crate.png");
    EXPECT_EQ(fields["specular"]["switch"], "on");
    EXPECT_EQ(fields["diffuse"]["switch"], "off");
    EXPECT_EQ(fields["selfIllumination"]["switch"], "off");
    EXPECT_FALSE(fields["diffuse"].contains("state")) << "a return file's map has a switch, not a state";
    EXPECT_EQ(decoded["chunks"][1]["fields"]["faceCount"], 2);

    UvLayout layout;
    std::string error;
    // The key is given in the decoder's lowercase hex spelling. The layout keeps only u and v, so
    // two faces of three corners give 12 values.
    ASSERT_TRUE(FindUvLayout(ReadFileBytes(path), "0xabcd", layout, error)) << error;
    EXPECT_EQ(layout.corners.size(), 12u);
    EXPECT_EQ(OverlappingFaces(layout), std::vector<bool>({true, true}))
        << "the second face covers the first's corner";
    // Looking up the material's name fails, because only a UV chunk yields a layout.
    EXPECT_FALSE(FindUvLayout(ReadFileBytes(path), "Wood", layout, error)) << "a material has no layout";
}

TEST(Qxdump, FacesSharingAnEdgeDoNotOverlapAndCoordinatesOutsideTheSquareWrapIn) {
    UvLayout quad;
    // Two triangles split the unit square along its diagonal; sharing an edge does not count as
    // overlap.
    quad.corners = {0, 0, 1, 0, 1, 1, /**/ 0, 0, 1, 1, 0, 1};
    EXPECT_EQ(OverlappingFaces(quad), std::vector<bool>({false, false}));
    // Adding 2 to u moves the triangle a whole tile over; wrapped back into the square, it lands
    // on the first face, so faces one and three overlap while the second stays clear.
    quad.corners.insert(quad.corners.end(), {2, 0, 3, 0, 3, 1}); // the first face, one tile over
    EXPECT_EQ(OverlappingFaces(quad), std::vector<bool>({true, false, true}));
}

// The bytes of one chunk; size is the header's size field (by default what the body needs).
Bytes Chunk(uint32_t id, uint64_t key, const std::string& name, const Bytes& body, int64_t size = -1) {
    // Writes a 24-byte header in little-endian order: a 4-byte id, 4 zero bytes, an 8-byte key and
    // an 8-byte size. The name and its terminating zero follow, then the body.
    Bytes out;
    auto put = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    put(id, 4);
    put(0, 4);
    put(key, 8);
    // The default size counts the name, its zero and the body but not the header; "M" with a
    // 20-byte body gives 22.
    put(size >= 0 ? uint64_t(size) : name.size() + 1 + body.size(), 8);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back(0);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes NullNode(uint64_t key, uint32_t parent) {
    // A null node's body is a 48-byte identity transform followed by a 4-byte parent key, so with
    // the name "Node" its parent field sits at offset 24 + 5 + 48.
    return Chunk(CHUNK_NULL, key, "Node", ByteWriter().Transform(Matrix3()).U32(parent).bytes());
}

TEST(Qxdump, ReportsStructuralProblemsWithTheirOffsets) {
    const Bytes end = Chunk(CHUNK_END, 0, "", {});
    const Bytes node = NullNode(0x5000, 0);
    // A material with an all-zero 20-byte body, used only as the one chunk inside a list that
    // claims two.
    const Bytes material = Chunk(CHUNK_MATERIAL, 0x600, "M", Bytes(20, 0));
    struct Case {
        const char* what;
        Bytes file;
        uint64_t offset;
        const char* problem;
    } cases[] = {
        {"no end chunk", node, node.size(), "ends without an end chunk"},
        {"bytes after the end", Join({node, end, Bytes{1, 2, 3}}), node.size() + end.size(),
         "3 bytes after the end chunk"},
        {"size past the file", Join({Chunk(CHUNK_NULL, 1, "N", Bytes(10, 0), 400), end}), 16,
         "size 400 runs"},
        {"child past its parent",
         Join({Chunk(CHUNK_MATERIAL_LIST, 0, "",
                     Join({ByteWriter().U32(1).bytes(), Chunk(CHUNK_MATERIAL, 7, "M", Bytes(4, 0), 100)})),
               end}),
         24 + 1 + 4 + 16, "bytes past the parent chunk"},
        {"parent never written", Join({NullNode(0x5000, 0x7777), end}), 24 + 5 + 48,
         "parent 0x7777 names no chunk"},
        {"material count",
         Join({Chunk(CHUNK_MATERIAL_LIST, 0, "", Join({ByteWriter().U32(2).bytes(), material})), end}), 24,
         "material count 2 but 1 chunks inside"},
        {"vertex count too large",
         Join({Chunk(CHUNK_MESH, 0x5000, "Mesh",
                     ByteWriter().Transform(Matrix3()).U32(0).U32(0).I32(1000).bytes()),
               end}),
         24 + 5 + 48 + 4 + 4 + 4, "vertex count 1000 needs 12000 bytes, 0 are left"},
        {"face beyond the vertices",
         Join({Chunk(CHUNK_MESH, 0x5000, "Mesh",
                     ByteWriter()
                         .Transform(Matrix3())
                         .U32(0)
                         .U32(0)
                         .I32(0)
                         .I32(1)
                         .U32(0)
                         .U32(1)
                         .U32(2)
                         .U32(0)
                         .I32(0)
                         .bytes()),
               end}),
         24 + 5 + 48 + 4 + 4 + 4 + 4, "face 0 names vertex 0 of 0"},
        {"short header", Join({node, Bytes(10, 0)}), node.size(),
         "a chunk header needs 24 bytes, 10 are left"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Uses full decoding, so problems are collected even in chunks that would otherwise be
        // summarised.
        DumpJson problems = Decode(test.file)["problems"];
        bool found = false;
        for (const DumpJson& problem : problems)
            if (problem["offset"] == test.offset &&
                problem["problem"].get<std::string>().find(test.problem) != std::string::npos)
                found = true;
        EXPECT_TRUE(found) << problems.dump(1);
    }
    // The same pieces without a fault yield an empty problem list, so the cases above fail for
    // their faults alone.
    EXPECT_EQ(Decode(Join({node, end}))["problems"], DumpJson::array()) << "a sound file has none";
}

// The host's text is Windows-1252, which is not UTF-8: names and files with such letters are listed
// and written as JSON in UTF-8, and a name given to --uv finds its mesh.
TEST(Qxdump, ListsTheHostsEightBitTextAsUtf8) {
    std::string path = TempFilePath("qxdump-code-page.bin");
    {
        ChunkFile out;
        ASSERT_TRUE(out.Open(path.c_str(), ChunkFile::ForWriting));
        ReturnMaterial material;
        material.changeMask = 0x4;
        // The octal escapes are single eight-bit letters as the host writes them; the expectations
        // below give their UTF-8 forms.
        material.diffuseFile = "Z:\\\334bung\\caf\351.png";
        ASSERT_TRUE(WriteReturnMaterial(out, 0x1234, "Caf\351", material));
        ASSERT_TRUE(WriteReturnUV(out, 0xABCD, "K\374che", {0, 0, 0, 1, 0, 0, 1, 1, 0}));
        out.Close();
    }
    DumpJson decoded = Decode(ReadFileBytes(path));
    EXPECT_EQ(decoded["chunks"][0]["name"], "Café");
    EXPECT_EQ(decoded["chunks"][0]["fields"]["diffuse"]["texture"], "Z:\\Übung\\café.png");
    EXPECT_EQ(decoded["chunks"][1]["name"], "Küche");
    // Dumping throws on invalid UTF-8, so this checks that every string in the output was
    // converted.
    EXPECT_NO_THROW(decoded.dump()) << "what --json prints";

    UvLayout layout;
    std::string error;
    // The lookup takes the UTF-8 name and still finds the chunk whose stored name is eight-bit.
    EXPECT_TRUE(FindUvLayout(ReadFileBytes(path), "Küche", layout, error)) << error;
}

// Coordinates far away, infinite or not numbers are not drawn or marked, and nothing else changes.
TEST(Qxdump, FacesWithCornersFarAwayOrNotNumbersAreLeftOutOfTheLayout) {
    const float infinity = std::numeric_limits<float>::infinity();
    // Covers values large but finite, beyond int range, huge, both infinities and a NaN.
    const float faraway[] = {2.5e6f, -3e9f, 1e30f, infinity, -infinity, std::nanf("")};
    for (float value : faraway) {
        SCOPED_TRACE(value);
        UvLayout layout;
        // Only the second and third faces hold the far value, and the first face would overlap
        // neither, so every flag stays false.
        layout.corners = {0.1f,      0.1f,  0.6f, 0.1f, 0.6f,  0.6f, /**/ 0.2f, 0.2f, value, 0.5f, 0.5f, 0.9f,
                          /**/ 0.3f, value, 0.4f, 0.4f, value, value};
        EXPECT_EQ(OverlappingFaces(layout), std::vector<bool>({false, false, false}));
        std::string error;
        // Both image writers must succeed with such corners present; the extension chooses the
        // format.
        EXPECT_TRUE(WriteUvLayout(layout, TempFilePath("qxdump-far.png"), error)) << error;
        EXPECT_TRUE(WriteUvLayout(layout, TempFilePath("qxdump-far.svg"), error)) << error;
    }
}

// A mesh whose name has no terminating zero before the end of its chunk: listed with that problem,
// and --uv says it holds no coordinates.
TEST(Qxdump, AMeshWhoseNameRunsToTheEndOfItsChunkIsListedWithItsProblem) {
    const Bytes name = {'M', 'e', 's', 'h'};
    // An empty name with a size of 4 yields a header and then a lone zero; that zero is removed
    // and the four letters appended, so the chunk's four bytes hold the name with no terminator.
    Bytes file = Chunk(CHUNK_MESH, 0x5000, "", {}, int64_t(name.size()));
    file.pop_back(); // the name's zero
    file.insert(file.end(), name.begin(), name.end());
    file = Join({file, Chunk(CHUNK_END, 0, "", {})});

    DumpJson decoded = Decode(file);
    ASSERT_EQ(decoded["problems"].size(), 1u) << decoded["problems"].dump();
    // Offset 24 is where the name begins, right after the header.
    EXPECT_EQ(decoded["problems"][0]["offset"], 24u);
    EXPECT_EQ(decoded["problems"][0]["problem"], "name: no terminating zero before the end of the chunk");
    EXPECT_EQ(decoded["chunks"][0]["name"], "Mesh");

    UvLayout layout;
    std::string error;
    // The decoder still lists the name as "Mesh", but the chunk has no room for coordinates, so
    // --uv fails with the message checked below.
    EXPECT_FALSE(FindUvLayout(file, "Mesh", layout, error));
    EXPECT_EQ(error, "CHUNK_MESH \"Mesh\" holds no texture coordinates that can be read");
}

} // namespace
