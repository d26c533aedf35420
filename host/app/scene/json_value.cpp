/*
 * Wraps a pointer into a parsed nlohmann document together with the JSON pointer of that spot.
 * Each typed accessor checks the JSON type or range and otherwise fails through hostscene::Fail,
 * naming that pointer. operator[] returns an absent Value for a missing key that still carries the
 * would-be path, so Require and callers can name it. ParseJsonText turns parse exceptions into the
 * same kind of failure with an empty place.
 */
#include "json_value.h"

#include <cmath>
#include <cstdio>

namespace hostscene {

namespace {

// The escaped form of a key inside a JSON pointer.
std::string PointerToken(const std::string& key) {
    // The JSON pointer escape: ~ becomes ~0 and / becomes ~1, each character taken once. So "a/b"
    // gives "a~1b" and a literal "~1" gives "~01".
    std::string token;
    for (char c : key) {
        if (c == '~')
            token += "~0";
        else if (c == '/')
            token += "~1";
        else
            token += c;
    }
    return token;
}

const char* TypeName(const json& v) {
    switch (v.type()) {
    case json::value_t::null:
        return "null";
    case json::value_t::object:
        return "an object";
    case json::value_t::array:
        return "an array";
    case json::value_t::string:
        return "a string";
    case json::value_t::boolean:
        return "a boolean";
    case json::value_t::binary:
        return "binary data";
    case json::value_t::discarded:
        return "nothing";
    default:
        return "a number";
    }
}

// %g drops trailing zeros, so a range bound of 10 prints as 10 rather than 10.000000.
std::string Shortest(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(f));
    return text;
}

} // namespace

void Value::Fail(const std::string& message) const {
    // An empty path is the document root, shown as the pointer "/".
    hostscene::Fail(path.empty() ? "/" : path, message);
}

Value Value::operator[](const char* key) const {
    if (!value->is_object())
        Fail(std::string("is ") + TypeName(*value) + ", expected an object");
    auto it = value->find(key);
    if (it == value->end()) {
        Value absent;
        // The absent value keeps the member's path, so a later Require or error can point at where
        // the key should be.
        absent.path = path + "/" + PointerToken(key);
        return absent;
    }
    return Value(*it, path + "/" + PointerToken(key));
}

Value Value::Require(const char* key) const {
    Value member = (*this)[key];
    if (!member.Present())
        Fail(std::string("missing \"") + key + "\"");
    return member;
}

void Value::OnlyKeys(std::initializer_list<const char*> allowed) const {
    if (!value->is_object())
        Fail(std::string("is ") + TypeName(*value) + ", expected an object");
    // Every key of the object must match one of `allowed`. The first unknown key fails, listing
    // all allowed keys in the order given.
    for (auto it = value->begin(); it != value->end(); ++it) {
        bool known = false;
        for (const char* key : allowed)
            known = known || it.key() == key;
        if (!known) {
            std::string names;
            for (const char* key : allowed)
                names += std::string(names.empty() ? "" : ", ") + key;
            Fail("unknown key \"" + it.key() + "\" (known keys: " + names + ")");
        }
    }
}

size_t Value::Size() const {
    if (!value->is_array())
        Fail(std::string("is ") + TypeName(*value) + ", expected an array");
    return value->size();
}

size_t Value::Size(size_t expected) const {
    if (Size() != expected)
        Fail("has " + std::to_string(value->size()) + " elements, expected " + std::to_string(expected));
    // Returns `expected` so callers can use the checked count directly.
    return expected;
}

Value Value::At(size_t i) const {
    // Appends the index as a pointer token, so the second element of /nodes is /nodes/1.
    return Value((*value)[i], path + "/" + std::to_string(i));
}

std::string Value::String() const {
    if (!value->is_string())
        Fail(std::string("is ") + TypeName(*value) + ", expected a string");
    return value->get<std::string>();
}

bool Value::Bool() const {
    if (!value->is_boolean())
        Fail(std::string("is ") + TypeName(*value) + ", expected true or false");
    return value->get<bool>();
}

float Value::Float() const {
    if (!value->is_number())
        Fail(std::string("is ") + TypeName(*value) + ", expected a number");
    double d = value->get<double>();
    // The limit keeps the later conversion to float finite. NaN and infinity are refused too.
    if (!std::isfinite(d) || std::fabs(d) > 3.4e38)
        Fail("is not a finite single-precision number");
    return float(d);
}

float Value::Float(float lo, float hi) const {
    float f = Float();
    if (f < lo || f > hi)
        Fail("is " + value->dump() + ", expected a number from " + Shortest(lo) + " to " + Shortest(hi));
    return f;
}

long long Value::Int(long long lo, long long hi) const {
    bool integral =
        value->is_number_integer() ||
        (value->is_number_float() && std::nearbyint(value->get<double>()) == value->get<double>());
    if (!integral)
        Fail(std::string("is ") + (value->is_number() ? value->dump() : TypeName(*value)) +
             ", expected an integer");
    // Unsigned values beyond the signed range and huge floats compare as out of range.
    double d = value->get<double>();
    if (d < double(lo) || d > double(hi))
        Fail("is " + value->dump() + ", expected an integer from " + std::to_string(lo) + " to " +
             std::to_string(hi));
    // Integers are read as long long, not through the double, so values beyond 2^53 keep every
    // digit.
    return value->is_number_float() ? (long long)d : value->get<long long>();
}

Point3 Value::Vec3() const {
    Size(3);
    return Point3(At(0).Float(), At(1).Float(), At(2).Float());
}

Point3 Value::Vec2or3() const {
    size_t n = Size();
    if (n != 2 && n != 3)
        Fail("has " + std::to_string(n) + " elements, expected 2 or 3");
    return Point3(At(0).Float(), At(1).Float(), n == 3 ? At(2).Float() : 0.0f);
}

Color Value::Colour() const {
    Size(3);
    return Color(At(0).Float(), At(1).Float(), At(2).Float());
}

Matrix3 Value::Rows4x3() const {
    Size(4);
    // Each row goes through Vec3, so a bad entry is named by row and column, such as /m/2/1.
    return Matrix3(At(0).Vec3(), At(1).Vec3(), At(2).Vec3(), At(3).Vec3());
}

json ParseJsonText(const std::string& text) {
    try {
        return json::parse(text);
    } catch (const json::parse_error& e) {
        // nlohmann's text reads "[json.exception.parse_error.101] parse error at line L, column C: ..."
        std::string what = e.what();
        // Keeps the text from "parse error" onwards, dropping nlohmann's bracketed exception id.
        // If the phrase is missing, the whole text is kept.
        size_t at = what.find("parse error");
        Fail("", at == std::string::npos ? what : what.substr(at));
    }
}

} // namespace hostscene
