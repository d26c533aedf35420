// The types that the glTF 2.0 schema gives the properties this host reads or that shape the file, checked
// on the document before tinygltf reads it: tinygltf passes over a property of the wrong type as if it were
// absent, so a file with primitives given as an object would become an empty mesh.
#include "gltf_schema.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "file_paths.h"
#include "json_value.h"
#include "read_error.h"

namespace hostscene {

namespace {

// Index accepts an unsigned JSON integer, or a float that is whole, not negative and at most
// INT32_MAX. A signed integer such as -1 is neither, so it fails. Any accepts every value and is
// the element kind of arrays whose elements go unchecked.
enum class Kind { Index, Number, Bool, String, Object, Array, Any };

// Declared ahead because Rule holds a pointer to a list of its own type.
struct Rule;
using Rules = std::initializer_list<Rule>;

// A property: its key, its type, and for arrays the type and number (0: any) of the elements; objects
// and arrays of objects are checked with `fields`.
struct Rule {
    // The member name looked up in the enclosing object; it is also appended to the place in error
    // messages.
    const char* key;
    Kind kind;
    Kind element = Kind::Any;
    // Checked only for Array rules. For example, 4 makes a baseColorFactor of three numbers fail.
    size_t length = 0;
    // For an Object rule these are the object's own members. For an Array rule they are passed to
    // each element, so they apply only when the element kind is Object.
    const Rules* fields = nullptr;
};

// Words for the actual type in a failure message; anything not matched here is reported as null.
std::string TypeOf(const json& v) {
    if (v.is_number())
        return "a number";
    if (v.is_string())
        return "a string";
    if (v.is_boolean())
        return "a boolean";
    if (v.is_array())
        return "an array";
    if (v.is_object())
        return "an object";
    return "null";
}

// The wording of the expected type. Any never reaches a failure because Is accepts everything for
// it.
const char* Expected(Kind kind) {
    switch (kind) {
    case Kind::Index:
        return "an integer of 0 or more";
    case Kind::Number:
        return "a number";
    case Kind::Bool:
        return "a boolean";
    case Kind::String:
        return "a string";
    case Kind::Object:
        return "an object";
    case Kind::Array:
        return "an array";
    case Kind::Any:
        break;
    }
    return "a value";
}

// Decides only the JSON type; the index ceiling for unsigned integers is applied afterwards in
// CheckValue.
bool Is(const json& v, Kind kind) {
    switch (kind) {
    case Kind::Index:
        // For example, 3.0 passes, 2.5 fails because its floor 2 differs from it, and an unsigned
        // 3000000000 passes here but is refused as too large later.
        return v.is_number_unsigned() ||
               (v.is_number_float() && v.get<double>() >= 0 && v.get<double>() <= double(INT32_MAX) &&
                std::floor(v.get<double>()) == v.get<double>());
    case Kind::Number:
        return v.is_number();
    case Kind::Bool:
        return v.is_boolean();
    case Kind::String:
        return v.is_string();
    case Kind::Object:
        return v.is_object();
    case Kind::Array:
        return v.is_array();
    case Kind::Any:
        break;
    }
    return true;
}

void CheckObject(const json& v, const std::string& place, const Rules& rules);

// Type first, then index range, then the members of an object. Fail does not return, so the first
// mismatch met in rule order is the one reported.
void CheckValue(const json& v, const std::string& place, Kind kind, const Rules* fields) {
    if (!Is(v, kind))
        Fail(place, "is " + TypeOf(v) + ", expected " + Expected(kind));
    if (kind == Kind::Index && !v.is_number_unsigned() && v.get<double>() > double(INT32_MAX))
        Fail(place, "is too large an index");
    // INT32_MAX is 2147483647, so an unsigned 2147483648 used as an index fails here.
    if (kind == Kind::Index && v.is_number_unsigned() && v.get<std::uint64_t>() > std::uint64_t(INT32_MAX))
        Fail(place, "is too large an index");
    if (kind == Kind::Object && fields)
        CheckObject(v, place, *fields);
}

// For Object rules the fields go to CheckValue for the object itself. For Array rules they go to
// each element instead, so the array value gets no fields.
void Check(const json& v, const std::string& place, const Rule& rule) {
    CheckValue(v, place, rule.kind, rule.kind == Kind::Object ? rule.fields : nullptr);
    if (rule.kind != Kind::Array)
        return;
    if (rule.length && v.size() != rule.length)
        Fail(place, "has " + std::to_string(v.size()) + " elements, expected " + std::to_string(rule.length));
    for (size_t i = 0; i < v.size(); i++)
        CheckValue(v[i], place + "[" + std::to_string(i) + "]", rule.element, rule.fields);
}

// Every object may carry extensions (an object of objects) and extras (anything).
void CheckObject(const json& v, const std::string& place, const Rules& rules) {
    // The extensions member must be an object, and each member an object. The contents of an
    // extension go unchecked, and extras is never looked at.
    if (auto it = v.find("extensions"); it != v.end()) {
        CheckValue(*it, place + ".extensions", Kind::Object, nullptr);
        for (auto e = it->begin(); e != it->end(); ++e)
            CheckValue(*e, place + ".extensions." + e.key(), Kind::Object, nullptr);
    }
    // Keys the rules do not name are ignored, and absent keys are skipped. The top level starts
    // with an empty place so its names carry no leading dot.
    for (const Rule& rule : rules)
        if (auto it = v.find(rule.key); it != v.end())
            Check(*it, place.empty() ? rule.key : place + "." + rule.key, rule);
}

// Shared by the rule lists of every named object type.
constexpr Rule Name{"name", Kind::String};

const Rules textureInfo{
    {"index", Kind::Index}, {"texCoord", Kind::Index}, {"scale", Kind::Number}, {"strength", Kind::Number}};
const Rules pbr{{"baseColorFactor", Kind::Array, Kind::Number, 4},
                {"baseColorTexture", Kind::Object, Kind::Any, 0, &textureInfo},
                {"metallicFactor", Kind::Number},
                {"roughnessFactor", Kind::Number},
                {"metallicRoughnessTexture", Kind::Object, Kind::Any, 0, &textureInfo}};
const Rules material{Name,
                     {"pbrMetallicRoughness", Kind::Object, Kind::Any, 0, &pbr},
                     {"normalTexture", Kind::Object, Kind::Any, 0, &textureInfo},
                     {"occlusionTexture", Kind::Object, Kind::Any, 0, &textureInfo},
                     {"emissiveTexture", Kind::Object, Kind::Any, 0, &textureInfo},
                     {"emissiveFactor", Kind::Array, Kind::Number, 3},
                     {"alphaMode", Kind::String},
                     {"alphaCutoff", Kind::Number},
                     {"doubleSided", Kind::Bool}};
// Empty on purpose: attributes must be an object, but its members are checked only for extensions.
const Rules attributes{};
const Rules primitive{{"attributes", Kind::Object, Kind::Any, 0, &attributes},
                      {"indices", Kind::Index},
                      {"material", Kind::Index},
                      {"mode", Kind::Index},
                      {"targets", Kind::Array, Kind::Object}};
const Rules mesh{
    Name, {"primitives", Kind::Array, Kind::Object, 0, &primitive}, {"weights", Kind::Array, Kind::Number}};
const Rules node{Name,
                 {"children", Kind::Array, Kind::Index},
                 {"mesh", Kind::Index},
                 {"camera", Kind::Index},
                 {"skin", Kind::Index},
                 {"matrix", Kind::Array, Kind::Number, 16},
                 {"translation", Kind::Array, Kind::Number, 3},
                 {"rotation", Kind::Array, Kind::Number, 4},
                 {"scale", Kind::Array, Kind::Number, 3},
                 {"weights", Kind::Array, Kind::Number}};
const Rules scene{Name, {"nodes", Kind::Array, Kind::Index}};
const Rules accessor{Name,
                     {"bufferView", Kind::Index},
                     {"byteOffset", Kind::Index},
                     {"componentType", Kind::Index},
                     {"normalized", Kind::Bool},
                     {"count", Kind::Index},
                     {"type", Kind::String},
                     {"min", Kind::Array, Kind::Number},
                     {"max", Kind::Array, Kind::Number},
                     {"sparse", Kind::Object}};
const Rules bufferView{Name,
                       {"buffer", Kind::Index},
                       {"byteOffset", Kind::Index},
                       {"byteLength", Kind::Index},
                       {"byteStride", Kind::Index},
                       {"target", Kind::Index}};
const Rules buffer{Name, {"uri", Kind::String}, {"byteLength", Kind::Index}};
const Rules image{Name, {"uri", Kind::String}, {"mimeType", Kind::String}, {"bufferView", Kind::Index}};
const Rules texture{Name, {"sampler", Kind::Index}, {"source", Kind::Index}};
const Rules projection{{"aspectRatio", Kind::Number}, {"yfov", Kind::Number}, {"xmag", Kind::Number},
                       {"ymag", Kind::Number},        {"zfar", Kind::Number}, {"znear", Kind::Number}};
const Rules camera{Name,
                   {"type", Kind::String},
                   {"perspective", Kind::Object, Kind::Any, 0, &projection},
                   {"orthographic", Kind::Object, Kind::Any, 0, &projection}};
const Rules asset{{"version", Kind::String}, {"minVersion", Kind::String}, {"generator", Kind::String}};
// The top-level object. Each listed array of objects checks every element against the rules for
// that object type.
const Rules document{{"asset", Kind::Object, Kind::Any, 0, &asset},
                     {"scene", Kind::Index},
                     {"scenes", Kind::Array, Kind::Object, 0, &scene},
                     {"nodes", Kind::Array, Kind::Object, 0, &node},
                     {"meshes", Kind::Array, Kind::Object, 0, &mesh},
                     {"materials", Kind::Array, Kind::Object, 0, &material},
                     {"accessors", Kind::Array, Kind::Object, 0, &accessor},
                     {"bufferViews", Kind::Array, Kind::Object, 0, &bufferView},
                     {"buffers", Kind::Array, Kind::Object, 0, &buffer},
                     {"images", Kind::Array, Kind::Object, 0, &image},
                     {"textures", Kind::Array, Kind::Object, 0, &texture},
                     {"samplers", Kind::Array, Kind::Object},
                     {"cameras", Kind::Array, Kind::Object, 0, &camera},
                     {"skins", Kind::Array, Kind::Object},
                     {"animations", Kind::Array, Kind::Object},
                     {"extensionsUsed", Kind::Array, Kind::String},
                     {"extensionsRequired", Kind::Array, Kind::String}};

// The JSON text of a binary glTF: the first chunk, which must be of type JSON. Anything else is left to
// tinygltf's own refusal.
bool BinaryJson(const std::string& bytes, std::string& text) {
    // Reads four bytes at `at` as a little-endian 32-bit number. For example, bytes 01 00 00 00
    // give 1.
    auto word = [&](size_t at) {
        std::uint32_t v = 0;
        for (int i = 3; i >= 0; i--)
            v = (v << 8) | std::uint8_t(bytes[at + size_t(i)]);
        return v;
    };
    // Twenty bytes cover the 12-byte file header plus the first chunk's length (offset 12) and
    // type (offset 16). The type must be the JSON chunk type.
    if (bytes.size() < 20 || bytes.compare(0, 4, "glTF") != 0 || word(16) != 0x4E4F534Au)
        return false;
    const std::uint32_t length = word(12);
    // Subtracting from the size, which is already known to be at least 20, avoids the overflow
    // that 20 + length could reach.
    if (length > bytes.size() - 20)
        return false;
    text = bytes.substr(20, length);
    return true;
}

} // namespace

// A .glb whose first chunk is not JSON, or text that does not parse, returns without failing. Both
// are left to tinygltf to refuse.
void CheckGltfSchema(const std::string& path, const std::string& contents) {
    std::string text = contents;
    if (ExtensionOf(path) == "glb" && !BinaryJson(contents, text))
        return;
    // With exceptions off, nlohmann returns a discarded value instead of throwing on bad syntax.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded())
        return; // tinygltf reports the syntax error
    CheckValue(doc, "", Kind::Object, &document);
    // The scene value has already passed the Index check, so it is a whole non-negative number.
    // Comparing it as a double works for both unsigned and float forms.
    if (auto it = doc.find("scene"); it != doc.end()) {
        auto scenes = doc.find("scenes");
        const size_t count = scenes == doc.end() ? 0 : scenes->size();
        // For example, scene 2 with two scenes fails, since valid indices are 0 and 1. If scenes
        // is absent, the count is 0 and any default scene fails.
        if (it->get<double>() >= double(count))
            Fail("scene", "refers to scene " + std::to_string(it->get<std::uint64_t>()) +
                              ", but the file has " + std::to_string(count) + " scenes");
    }
}

} // namespace hostscene
