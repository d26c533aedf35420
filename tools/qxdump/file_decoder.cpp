// The exchange and return file decoder (file_decoder.h).
#include "file_decoder.h"

#include "host/app/scene/system_text.h"
#include "quillex/exchange/chunk_ids.h"
#include "quillex/exchange/exchange_contract.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Gives lowercase hex with a 0x prefix and no padding, so a key and a 32-bit reference each print
// at their own width. The 24 bytes hold the longest text, 18 characters, plus its zero.
std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%" PRIx64, value);
    return text;
}

// A float as the file holds it, in the fewest digits that still read back as the same float.
double Rounded(float value) {
    char text[32];
    // Tries 6, then 7, then 8 significant digits and keeps the first text that reads back as the
    // same float. For example, 0.1f prints as 0.1 at six digits and is returned as the double 0.1
    // rather than 0.100000001490116.
    for (int digits = 6; digits < 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, double(value));
        if (std::strtof(text, nullptr) == value)
            return std::strtod(text, nullptr);
    }
    // Reached when eight digits do not read back, and for NaN, which never compares equal. The
    // exact double of the float is used then.
    return double(value);
}

// names[id] is right only while the ids run from 0 to 10 in the table's order. An id past the
// table gets a name only if it is CHUNK_END.
const char* IdName(uint32_t id) {
    static const char* const names[] = {"CHUNK_LIGHT",       "CHUNK_CAMERA",         "CHUNK_MESH",
                                        "CHUNK_MATERIAL",    "CHUNK_INSTANCE",       "CHUNK_MATERIAL_LIST",
                                        "CHUNK_ENVIRONMENT", "CHUNK_VIEW",           "CHUNK_NULL",
                                        "CHUNK_RETURN_UV",   "CHUNK_RETURN_MATERIAL"};
    if (id < sizeof names / sizeof names[0])
        return names[id];
    return id == CHUNK_END ? "CHUNK_END" : "unknown";
}

// Reads the fields of one payload in order; a field that does not fit stops the reading and is
// reported once, with its offset.
class Cursor {
  public:
    // begin and end are absolute offsets into bytes, and the decoder builds the cursor with end
    // already clipped to the parent. problems is the decoder's own list, so the cursor's reports
    // land among the others in reading order.
    Cursor(const std::vector<unsigned char>& bytes, uint64_t begin, uint64_t end, DumpJson& problems)
        : bytes(bytes), at(begin), end(end), problems(problems) {}

    // Turns false at the first read that does not fit and stays false. Number reads after that
    // return zero, so callers check this before trusting a count.
    bool Ok() const { return ok; }
    // Moves to the end so that Chunk does not report the remaining bytes as left after the decoded
    // fields.
    void Skip() { at = end; }
    uint64_t Offset() const { return at; }
    // This is never negative, because no read moves at beyond end.
    uint64_t Left() const { return end - at; }

    // Reads little-endian. b starts as zeros, so a failed read yields 0. The fourth byte is
    // widened before the shift because an int shifted left by 24 can overflow for bytes of 128 and
    // up.
    uint32_t U32(const char* what) {
        unsigned char b[4] = {};
        Take(b, 4, what);
        return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
    }
    // Reads the same bytes as signed, so counts stored as signed can be seen to be negative.
    int32_t I32(const char* what) { return int32_t(U32(what)); }
    // The bits are copied into a float and then shortened by Rounded, so the JSON shows 0.1 rather
    // than its full double expansion.
    double F32(const char* what) {
        uint32_t bits = U32(what);
        float value;
        std::memcpy(&value, &bits, 4);
        return Rounded(value);
    }
    // Stops at the first failure, so the array can hold fewer than count values.
    DumpJson Floats(int count, const char* what) {
        DumpJson values = DumpJson::array();
        for (int i = 0; i < count && ok; ++i)
            values.push_back(F32(what));
        return values;
    }
    // Four rows of three floats, 48 bytes in all.
    DumpJson Transform(const char* what) {
        DumpJson rows = DumpJson::array();
        for (int row = 0; row < 4 && ok; ++row)
            rows.push_back(Floats(3, what));
        return rows;
    }
    // A zero-terminated string of the host's 8-bit text, as UTF-8 (JSON holds nothing else).
    std::string String(const char* what) {
        std::string text;
        // Scans only to the end of the chunk, so a string cannot run into the next chunk.
        for (uint64_t i = at; i < end; ++i) {
            if (bytes[i] == 0) {
                // The zero is consumed, which leaves the cursor at the field that follows.
                at = i + 1;
                return hostscene::SystemTextToUtf8(text.c_str());
            }
            text += char(bytes[i]);
        }
        // Without a zero, the cursor stays where the string began and the failure stops later
        // number reads. The bytes gathered so far are still returned.
        Fail(std::string(what) + ": no terminating zero before the end of the chunk");
        return hostscene::SystemTextToUtf8(text.c_str());
    }
    // True when count items of itemSize bytes fit in what is left; otherwise reports it.
    bool Fits(int64_t count, uint64_t itemSize, const char* what) {
        // Counts read with I32 can be negative. Without this check, the conversion to unsigned
        // would report a huge byte count instead.
        if (count < 0) {
            Fail(std::string(what) + " " + std::to_string(count) + " is negative");
            return false;
        }
        // The product fits in 64 bits, since counts come from 32-bit fields and items are at most
        // 36 bytes. For example, 10 vertices of 12 bytes with 100 bytes left reports that vertex
        // count 10 needs 120 bytes and 100 are left in the chunk.
        if (uint64_t(count) * itemSize > Left()) {
            Fail(std::string(what) + " " + std::to_string(count) + " needs " +
                 std::to_string(count * itemSize) + " bytes, " + std::to_string(Left()) +
                 " are left in the chunk");
            return false;
        }
        return true;
    }
    // Records a problem without stopping the reading, for faults after which the following fields
    // can still be decoded.
    void Problem(uint64_t offset, const std::string& text) {
        problems.push_back({{"offset", offset}, {"problem", text}});
    }
    // Only the first failure of a cursor is recorded, at the offset where reading stopped. Later
    // failed reads add nothing.
    void Fail(const std::string& text) {
        if (ok)
            Problem(at, text);
        ok = false;
    }

  private:
    // Does nothing once reading has failed, so out keeps the zeros its callers put there.
    void Take(unsigned char* out, uint64_t length, const char* what) {
        if (!ok)
            return;
        if (Left() < length) {
            Fail(std::string(what) + ": " + std::to_string(length) + " bytes needed, " +
                 std::to_string(Left()) + " left in the chunk");
            return;
        }
        std::memcpy(out, &bytes[at], length);
        at += length;
    }

    // Held by reference, like problems below, so the cursor must not outlive the decoder's vector
    // and list.
    const std::vector<unsigned char>& bytes;
    uint64_t at;
    uint64_t end;
    DumpJson& problems;
    bool ok = true;
};

// A 32-bit reference read from a payload. It is kept until the whole file is decoded because it
// may name a chunk that comes later. offset is where the value was read, and what names the
// reference in the problem text.
struct Reference {
    uint64_t offset;
    uint32_t value;
    std::string what;
};

// Decodes a whole file into JSON. Run walks the top-level chunks, Chunk reads each header and
// name, and Payload dispatches on the id. The references and written keys gathered along the way
// are compared at the end.
class Decoder {
  public:
    Decoder(const std::vector<unsigned char>& bytes, const DecodeOptions& options)
        : bytes(bytes), options(options) {}

    // Problems gather in one array in the order they are found. The unresolved references and the
    // mixed-kind problem are appended after all chunks.
    DumpJson Run() {
        DumpJson file;
        DumpJson problems = DumpJson::array();
        DumpJson chunks = DumpJson::array();
        bool ended = false;
        uint64_t at = 0;
        while (at < bytes.size()) {
            // Bytes after an end chunk are reported once, as a count, and are not decoded.
            if (ended) {
                Add(problems, at, std::to_string(bytes.size() - at) + " bytes after the end chunk");
                break;
            }
            DumpJson chunk;
            // Chunk returns 0 when the header is cut short or the size runs past the file. The
            // chunk is still kept, and decoding stops because no next offset can be trusted.
            uint64_t next = Chunk(at, bytes.size(), 0, chunk, problems);
            // A truncated header stores a null id, which never equals CHUNK_END.
            ended = chunk["id"] == CHUNK_END;
            chunks.push_back(std::move(chunk));
            if (next == 0)
                break;
            at = next;
        }
        if (!ended)
            Add(problems, bytes.size(), "the file ends without an end chunk (CHUNK_END)");
        // A value of 0 is not checked, so a zero parent or slot never counts as a dangling
        // reference. Any other value must match the low 32 bits of a key recorded by Payload.
        for (const Reference& ref : references)
            if (ref.value != 0 && !written.count(ref.value))
                Add(problems, ref.offset, ref.what + " " + Hex(ref.value) + " names no chunk of the file");
        // The counts decide the kind: exchange and return chunks together make the file mixed. A
        // file with neither, holding only end chunks or unknown ids, is empty.
        file["kind"] = exchangeChunks && returnChunks ? "mixed"
                       : exchangeChunks               ? "exchange"
                       : returnChunks                 ? "return"
                                                      : "empty";
        if (exchangeChunks && returnChunks)
            Add(problems, 0, "exchange chunks and return chunks in one file");
        file["bytes"] = bytes.size();
        file["chunks"] = std::move(chunks);
        file["problems"] = std::move(problems);
        return file;
    }

  private:
    static void Add(DumpJson& problems, uint64_t offset, const std::string& text) {
        problems.push_back({{"offset", offset}, {"problem", text}});
    }

    // Reads eight bytes little-endian. Chunk calls it only after checking that the whole header
    // lies within the parent.
    uint64_t U64(uint64_t at) const {
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = value << 8 | bytes[at + i];
        return value;
    }

    // Decodes the chunk at `at` inside a parent that ends at parentEnd. Returns where the next chunk
    // starts, or 0 when nothing more can be read at this level.
    uint64_t Chunk(uint64_t at, uint64_t parentEnd, int depth, DumpJson& chunk, DumpJson& problems) {
        chunk["offset"] = at;
        // Callers only pass an at below parentEnd, so the difference does not wrap. With fewer
        // bytes than a header, the chunk gets only its offset and a null id.
        if (parentEnd - at < CHUNK_HEADER_SIZE) {
            chunk["id"] = nullptr;
            Add(problems, at,
                "a chunk header needs 24 bytes, " + std::to_string(parentEnd - at) + " are left");
            return 0;
        }
        // The id is the low 32 bits of the first eight bytes, and the size is the low 32 bits of
        // the third eight. The key at offset 8 is kept whole.
        uint32_t id = uint32_t(U64(at) & 0xFFFFFFFFu);
        uint64_t size = U64(at + 16) & 0xFFFFFFFFu;
        chunk["id"] = id;
        chunk["idName"] = IdName(id);
        chunk["key"] = Hex(U64(at + 8));
        chunk["size"] = size;
        uint64_t end = at + CHUNK_HEADER_SIZE + size;
        bool pastParent = end > parentEnd;
        // A size past the parent is reported at the size field, and the end is clipped to the
        // parent so the payload is still decoded from the bytes present. Returning 0 afterwards
        // stops this level.
        if (pastParent) {
            Add(problems, at + 16,
                "size " + std::to_string(size) + " runs " + std::to_string(end - parentEnd) +
                    " bytes past the " + (depth ? "parent chunk" : "file"));
            end = parentEnd;
        }
        Cursor cursor(bytes, at + CHUNK_HEADER_SIZE, end, problems);
        // Every payload starts with its name, so a chunk whose name has no zero gets no fields.
        chunk["name"] = cursor.String("name");
        if (id == CHUNK_END && depth > 0)
            Add(problems, at, "an end chunk inside another chunk");
        // Ids up to CHUNK_NULL count as exchange chunks. End chunks and unknown ids count as
        // neither kind.
        if (id <= CHUNK_NULL)
            ++exchangeChunks;
        else if (id == CHUNK_RETURN_UV || id == CHUNK_RETURN_MATERIAL)
            ++returnChunks;
        // Payload runs only when the name was read.
        if (cursor.Ok())
            Payload(id, U64(at + 8), cursor, depth, chunk, problems);
        // An end chunk's bytes after the name are not reported. Any other chunk with bytes the
        // decoder did not read gets one problem for them.
        if (cursor.Ok() && cursor.Left() > 0 && id != CHUNK_END)
            cursor.Problem(cursor.Offset(),
                           std::to_string(cursor.Left()) + " bytes after the decoded fields");
        // Returns 0 after a clipped size, since the true end of the chunk lies beyond what can be
        // read.
        return pastParent ? 0 : end;
    }

    // With summaryLength 3 and ten items, the result is an object with count 10 and the first
    // three items instead of the array. With full set, or with few enough items, the array stays
    // as it is.
    DumpJson Summary(const DumpJson& items) const {
        if (options.full || items.size() <= options.summaryLength)
            return items;
        DumpJson first = DumpJson::array();
        for (size_t i = 0; i < options.summaryLength; ++i)
            first.push_back(items[i]);
        return {{"count", items.size()}, {"first", first}};
    }

    // The value is shown even when the read failed, as 0x0, but it is queued for checking only
    // when it was actually read.
    void Ref(Cursor& cursor, const std::string& what, DumpJson& fields, const char* field) {
        uint64_t offset = cursor.Offset();
        uint32_t value = cursor.U32(field);
        fields[field] = Hex(value);
        if (cursor.Ok())
            references.push_back({offset, value, what});
    }

    // Node chunks begin with a 4-by-3 transform and a reference to the parent.
    void Head(Cursor& cursor, DumpJson& fields) {
        fields["transform"] = cursor.Transform("transform");
        Ref(cursor, "parent", fields, "parent");
    }

    // The count is unsigned, so Fits only checks the space. That check must pass before the loop,
    // which does not check each slot. Every slot becomes a reference, zeros included, and Run
    // later leaves the zeros out.
    void Slots(Cursor& cursor, DumpJson& fields) {
        uint32_t count = cursor.U32("slot count");
        fields["slotCount"] = count;
        if (!cursor.Fits(count, 4, "slot count"))
            return;
        DumpJson slots = DumpJson::array();
        for (uint32_t i = 0; i < count; ++i) {
            uint64_t offset = cursor.Offset();
            uint32_t slot = cursor.U32("slot");
            slots.push_back(Hex(slot));
            references.push_back({offset, slot, "material slot"});
        }
        fields["slots"] = Summary(slots);
    }

    // Three counted arrays follow in order: vertices of 12 bytes, faces of 16 (three vertex
    // indices and a flags word) and texture faces of 36 (three corners of three floats). Each
    // count must fit before its array is read.
    void Mesh(Cursor& cursor, DumpJson& fields) {
        Head(cursor, fields);
        Slots(cursor, fields);
        int32_t verts = cursor.I32("vertex count");
        fields["vertexCount"] = verts;
        // Ok is tested first because a count that failed to read is 0, which Fits would accept.
        if (!cursor.Ok() || !cursor.Fits(verts, 12, "vertex count"))
            return;
        DumpJson vertices = DumpJson::array();
        for (int32_t i = 0; i < verts; ++i)
            vertices.push_back(cursor.Floats(3, "vertex"));
        fields["vertices"] = Summary(vertices);
        int32_t faceCount = cursor.I32("face count");
        fields["faceCount"] = faceCount;
        if (!cursor.Ok() || !cursor.Fits(faceCount, 16, "face count"))
            return;
        DumpJson faces = DumpJson::array();
        for (int32_t i = 0; i < faceCount; ++i) {
            uint64_t offset = cursor.Offset();
            uint32_t v[3] = {cursor.U32("face"), cursor.U32("face"), cursor.U32("face")};
            uint32_t flags = cursor.U32("face flags");
            // Each index is checked against the vertex count and reported without stopping, so
            // later faces are still listed.
            for (uint32_t index : v)
                if (index >= uint32_t(verts))
                    cursor.Problem(offset, "face " + std::to_string(i) + " names vertex " +
                                               std::to_string(index) + " of " + std::to_string(verts));
            // Bits 0 to 2 are edge visibility, bit 3 is hidden and the upper 16 bits are the
            // material id. For example, flags 0x00020009 decode as edges true, false, false,
            // hidden true and matId 2.
            faces.push_back({{"verts", {v[0], v[1], v[2]}},
                             {"edges", {(flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0}},
                             {"hidden", (flags & 8) != 0},
                             {"matId", flags >> 16}});
        }
        fields["faces"] = Summary(faces);
        int32_t textureFaces = cursor.I32("texture face count");
        fields["textureFaceCount"] = textureFaces;
        if (!cursor.Ok())
            return;
        // A mismatch is reported at the count just read, four bytes back. The texture faces are
        // still read with their own count.
        if (textureFaces != faceCount)
            cursor.Problem(cursor.Offset() - 4, "texture face count " + std::to_string(textureFaces) +
                                                    " differs from the face count " +
                                                    std::to_string(faceCount));
        if (!cursor.Fits(textureFaces, 36, "texture face count"))
            return;
        fields["textureCorners"] = Summary(Corners(cursor, textureFaces));
    }

    // Each face holds three corners of three floats.
    DumpJson Corners(Cursor& cursor, int32_t faceCount) {
        DumpJson corners = DumpJson::array();
        for (int32_t i = 0; i < faceCount; ++i)
            corners.push_back(
                {cursor.Floats(3, "corner"), cursor.Floats(3, "corner"), cursor.Floats(3, "corner")});
        return corners;
    }

    // Codes 0 to 8 follow the table, and the fields after the intensity depend on the code.
    void Light(Cursor& cursor, DumpJson& fields) {
        Head(cursor, fields);
        uint32_t code = cursor.U32("light code");
        static const char* const kinds[] = {"omni",
                                            "target spot",
                                            "free spot",
                                            "target direct",
                                            "directional",
                                            "target spot, rectangular",
                                            "free spot, rectangular",
                                            "target direct, rectangular",
                                            "directional, rectangular"};
        fields["code"] = code;
        fields["kind"] = code < 9 ? kinds[code] : "unknown";
        fields["colour"] = cursor.Floats(3, "colour");
        fields["intensity"] = cursor.F32("intensity");
        // An omni light may end after its intensity. If bytes remain, it carries a hotspot and a
        // falloff, and then an aspect if bytes are still left.
        if (!cursor.Ok() || (code == 0 && cursor.Left() == 0))
            return;
        fields["hotspot"] = cursor.F32("hotspot");
        fields["falloff"] = cursor.F32("falloff");
        // Codes 5 and up, unknown codes included, always read an aspect; an omni light reads one
        // only when bytes are left.
        if (code >= 5 || (code == 0 && cursor.Left() > 0))
            fields["aspect"] = cursor.F32("aspect");
        // The four target kinds in the table carry a reference to their target.
        if (code == 1 || code == 3 || code == 5 || code == 7)
            Ref(cursor, "target", fields, "target");
    }

    // A target reference follows only when the flag is exactly 1.
    void Camera(Cursor& cursor, DumpJson& fields) {
        Head(cursor, fields);
        int32_t hasTarget = cursor.I32("has target");
        fields["hasTarget"] = hasTarget;
        fields["fov"] = cursor.F32("field of view");
        fields["fixed"] = cursor.F32("fixed value");
        if (hasTarget == 1)
            Ref(cursor, "target", fields, "target");
    }

    // Code -1 is a camera view: no further fields are read, and the view's own header key is
    // queued as a reference at offset 0. A view whose camera has no chunk is therefore reported at
    // offset 0. Other codes, unknown ones included, read a transform, then a field of view for
    // code 0 or a scale for the rest.
    void View(Cursor& cursor, uint64_t key, DumpJson& fields) {
        int32_t code = cursor.I32("view code");
        static const char* const kinds[] = {"perspective", "user", "left", "right",
                                            "front",       "back", "top",  "bottom"};
        fields["code"] = code;
        fields["kind"] = code == -1 ? "camera" : code >= 0 && code < 8 ? kinds[code] : "unknown";
        if (code == -1) {
            references.push_back({0, uint32_t(key), "view camera (header key)"});
            return;
        }
        fields["transform"] = cursor.Transform("view transform");
        if (code == 0)
            fields["fov"] = cursor.F32("field of view");
        else
            fields["scale"] = cursor.F32("scale");
    }

    // A return file's map switch: any value but 0 turns the map on.
    static const char* Switch(int32_t value) { return value != 0 ? "on" : "off"; }

    // The fields of one map block in the order given: c colour, a amount, s map state (exchange
    // files), w map switch (return files), t texture file.
    void MapBlock(Cursor& cursor, DumpJson& fields, const char* name, const char* order) {
        // Unknown letters are skipped. A number read after a failure stores 0, so a block can hold
        // values that were never in the file.
        DumpJson block;
        for (const char* f = order; *f; ++f) {
            if (*f == 'c')
                block["colour"] = cursor.Floats(3, name);
            else if (*f == 'a')
                block["amount"] = cursor.F32(name);
            else if (*f == 's')
                block["state"] = cursor.I32(name);
            else if (*f == 'w')
                block["switch"] = Switch(cursor.I32(name));
            else if (*f == 't')
                block["texture"] = cursor.String(name);
        }
        fields[name] = block;
    }

    // In the exchange layout the filter and opacity fields are interleaved. They are read in file
    // order and gathered into two objects, and the filter has no amount here.
    void Material(Cursor& cursor, DumpJson& fields) {
        MapBlock(cursor, fields, "diffuse", "cast");
        MapBlock(cursor, fields, "specular", "cast");
        fields["metalShader"] = cursor.I32("shader flag");
        fields["specularLevel"] = cursor.F32("specular level");
        fields["glossiness"] = cursor.F32("glossiness");
        MapBlock(cursor, fields, "bump", "sat");
        MapBlock(cursor, fields, "reflection", "sat");
        MapBlock(cursor, fields, "displacement", "sat");
        DumpJson filter, opacity;
        filter["state"] = cursor.I32("filter map state");
        opacity["amount"] = cursor.F32("opacity amount");
        filter["texture"] = cursor.String("filter texture");
        opacity["state"] = cursor.I32("opacity map state");
        opacity["texture"] = cursor.String("opacity texture");
        fields["filter"] = filter;
        fields["opacity"] = opacity;
        DumpJson self;
        self["colour"] = cursor.Floats(3, "self-illumination colour");
        self["value"] = cursor.F32("self-illumination value");
        self["amount"] = cursor.F32("self-illumination amount");
        self["state"] = cursor.I32("self-illumination map state");
        self["texture"] = cursor.String("self-illumination texture");
        fields["selfIllumination"] = self;
    }

    // The count is followed by the children, which fill the rest of the payload. Each child is
    // decoded as a chunk one level deeper, bounded by this payload's end.
    void MaterialList(Cursor& cursor, int depth, DumpJson& chunk, DumpJson& problems) {
        uint32_t count = cursor.U32("material count");
        chunk["fields"]["count"] = count;
        if (!cursor.Ok())
            return;
        DumpJson children = DumpJson::array();
        uint64_t at = cursor.Offset(), end = cursor.Offset() + cursor.Left();
        while (at < end) {
            DumpJson child;
            uint64_t next = Chunk(at, end, depth + 1, child, problems);
            children.push_back(std::move(child));
            // A child that is truncated or runs past the list ends the list.
            if (next == 0)
                break;
            at = next;
        }
        // A mismatch between the count and the children found is reported at the start of the
        // list's payload.
        if (children.size() != count)
            cursor.Problem(chunk["offset"].get<uint64_t>() + CHUNK_HEADER_SIZE,
                           "material count " + std::to_string(count) + " but " +
                               std::to_string(children.size()) + " chunks inside");
        chunk["children"] = std::move(children);
        // The children's bytes were consumed through Chunk, not through this cursor, so skipping
        // keeps them from being reported as left over.
        cursor.Skip();
    }

    // The return layout puts a change mask in front, and its set bits are named from the table;
    // mask 0x5 lists diffuse colour and diffuse file. Its blocks differ from the exchange layout
    // by holding a switch and, for opacity, no amount.
    void ReturnMaterial(Cursor& cursor, DumpJson& fields) {
        static const char* const bits[32] = {"diffuse colour",
                                             "diffuse amount",
                                             "diffuse file",
                                             "diffuse switch",
                                             "specular colour",
                                             "specular amount",
                                             "specular file",
                                             "metal shading",
                                             "specular level",
                                             "glossiness",
                                             "specular switch",
                                             "bump switch",
                                             "bump amount",
                                             "bump file",
                                             "reflection switch",
                                             "reflection amount",
                                             "reflection file",
                                             "displacement switch",
                                             "displacement amount",
                                             "displacement file",
                                             "filter switch",
                                             "filter amount",
                                             "filter file",
                                             "opacity switch",
                                             "opacity file",
                                             "self-illumination colour",
                                             "self-illumination amount",
                                             "self-illumination map amount",
                                             "self-illumination switch",
                                             "self-illumination file",
                                             "(unused bit 30)",
                                             "(unused bit 31)"};
        uint32_t mask = cursor.U32("change mask");
        fields["mask"] = Hex(mask);
        DumpJson named = DumpJson::array();
        for (int bit = 0; bit < 32; ++bit)
            if (mask & (1u << bit))
                named.push_back(bits[bit]);
        fields["changes"] = named;
        MapBlock(cursor, fields, "diffuse", "cawt");
        MapBlock(cursor, fields, "specular", "cawt");
        fields["metalShading"] = cursor.I32("metal shading");
        fields["specularLevel"] = cursor.F32("specular level");
        fields["glossiness"] = cursor.F32("glossiness");
        MapBlock(cursor, fields, "bump", "wat");
        MapBlock(cursor, fields, "reflection", "wat");
        MapBlock(cursor, fields, "displacement", "wat");
        MapBlock(cursor, fields, "filter", "wat");
        MapBlock(cursor, fields, "opacity", "wt");
        DumpJson self;
        self["colour"] = cursor.Floats(3, "self-illumination colour");
        self["amount"] = cursor.F32("self-illumination amount");
        self["mapAmount"] = cursor.F32("self-illumination map amount");
        self["switch"] = Switch(cursor.I32("self-illumination switch"));
        self["texture"] = cursor.String("self-illumination file");
        fields["selfIllumination"] = self;
    }

    void Payload(uint32_t id, uint64_t key, Cursor& cursor, int depth, DumpJson& chunk, DumpJson& problems) {
        // fields is created before any read, so every chunk whose name was read has a fields
        // object, even an empty one.
        DumpJson& fields = chunk["fields"] = DumpJson::object();
        // Keys go into written before the payload is decoded and whether or not it decodes.
        // Material list, environment and view chunks add none, and neither do return chunks.
        if (id <= CHUNK_NULL && id != CHUNK_MATERIAL_LIST && id != CHUNK_ENVIRONMENT && id != CHUNK_VIEW)
            written.insert(uint32_t(key));
        switch (id) {
        case CHUNK_ENVIRONMENT:
            fields["colour"] = cursor.Floats(3, "colour");
            break;
        case CHUNK_MATERIAL_LIST:
            MaterialList(cursor, depth, chunk, problems);
            break;
        case CHUNK_MATERIAL:
            // Reported, but still decoded.
            if (depth == 0)
                cursor.Problem(chunk["offset"].get<uint64_t>(), "a material chunk outside the material list");
            Material(cursor, fields);
            break;
        case CHUNK_MESH:
            Mesh(cursor, fields);
            break;
        case CHUNK_NULL:
            Head(cursor, fields);
            break;
        case CHUNK_LIGHT:
            Light(cursor, fields);
            break;
        case CHUNK_CAMERA:
            Camera(cursor, fields);
            break;
        case CHUNK_INSTANCE:
            Head(cursor, fields);
            Slots(cursor, fields);
            Ref(cursor, "master", fields, "master");
            break;
        case CHUNK_VIEW:
            View(cursor, key, fields);
            break;
        case CHUNK_RETURN_UV: {
            // A face count, then 36 bytes per face, like the texture faces of a mesh.
            int32_t faces = cursor.I32("face count");
            fields["faceCount"] = faces;
            if (cursor.Ok() && cursor.Fits(faces, 36, "face count"))
                fields["coordinates"] = Summary(Corners(cursor, faces));
            break;
        }
        case CHUNK_RETURN_MATERIAL:
            ReturnMaterial(cursor, fields);
            break;
        case CHUNK_END:
            break;
        // An unknown id is reported once and its payload skipped, so no leftover-bytes problem
        // follows for it.
        default:
            cursor.Problem(chunk["offset"].get<uint64_t>(), "unknown chunk id " + std::to_string(id));
            cursor.Skip();
            break;
        }
    }

    // Both are held by reference, so the decoder must not outlive the bytes and options passed in.
    const std::vector<unsigned char>& bytes;
    const DecodeOptions& options;
    std::vector<Reference> references;
    std::set<uint32_t> written; // low 32 bits of the keys of node, holder and material chunks
    // Counted in Chunk and read in Run to name the kind of file.
    int exchangeChunks = 0;
    int returnChunks = 0;
};

} // namespace

// A new decoder is built for each call, so references and keys from one file never mix with
// another's.
DumpJson DecodeFile(const std::vector<unsigned char>& bytes, const DecodeOptions& options) {
    return Decoder(bytes, options).Run();
}

bool FindUvLayout(const std::vector<unsigned char>& bytes, const std::string& keyOrName, UvLayout& layout,
                  std::string& error) {
    // Decoded in full so that the coordinate lists stay arrays; a summary would replace them with
    // a count and the first few items.
    DecodeOptions full;
    full.full = true;
    DumpJson file = DecodeFile(bytes, full);
    char* end = nullptr;
    // Base 0 accepts hex with 0x, octal with a leading 0 and decimal. The argument counts as a key
    // only when all of it parsed, so "Box01" is only a name while "0x7ff612340000" can match as a
    // name or as a key.
    uint64_t key = std::strtoull(keyOrName.c_str(), &end, 0);
    bool isKey = !keyOrName.empty() && *end == '\0';
    // Only top-level chunks are searched. The first mesh or return-UV chunk whose name or key
    // matches is used, even if it holds no readable list.
    for (const DumpJson& chunk : file["chunks"]) {
        if (chunk["id"] != CHUNK_MESH && chunk["id"] != CHUNK_RETURN_UV)
            continue;
        bool named = chunk["name"] == keyOrName;
        // The chunk's key is parsed back from its hex text, so the comparison uses all 64 bits.
        bool keyed = isKey && std::strtoull(chunk["key"].get<std::string>().c_str(), nullptr, 16) == key;
        if (!named && !keyed)
            continue;
        const char* list = chunk["id"] == CHUNK_MESH ? "textureCorners" : "coordinates";
        // A list is missing when the name or an earlier field failed to read, or when a count did
        // not fit its chunk.
        if (!chunk.contains("fields") || !chunk["fields"].contains(list)) {
            error = chunk["idName"].get<std::string>() + " \"" + chunk["name"].get<std::string>() +
                    "\" holds no texture coordinates that can be read";
            return false;
        }
        layout.source = file["kind"].get<std::string>() + " file, " + chunk["idName"].get<std::string>() +
                        " \"" + chunk["name"].get<std::string>() + "\" key " +
                        chunk["key"].get<std::string>();
        layout.corners.clear();
        // Each corner contributes its first two values and drops the third, so each face adds six
        // floats to corners.
        for (const DumpJson& face : chunk["fields"][list])
            for (const DumpJson& corner : face) {
                // The values came from Rounded, which reads back as the same float, so this
                // recovers the file's float exactly.
                layout.corners.push_back(corner[0].get<float>());
                layout.corners.push_back(corner[1].get<float>());
            }
        return true;
    }
    error = "no mesh or returned coordinates with the key or name \"" + keyOrName + "\"";
    return false;
}
