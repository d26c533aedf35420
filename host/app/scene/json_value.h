// JSON values that know where they sit in their document, for readers that must name the place of
// every error.
#pragma once

#include <initializer_list>
#include <string>

#include <nlohmann/json.hpp>

#include "max.h"
#include "read_error.h"

namespace hostscene {

using json = nlohmann::json;

// A member or element of a parsed document together with its JSON pointer. A Value may be absent
// (a member that the document does not have); only Present() may be asked of an absent value.
class Value {
  public:
    Value(const json& value, std::string path) : value(&value), path(std::move(path)) {}
    bool Present() const { return value != nullptr; }
    const std::string& Path() const { return path; }
    [[noreturn]] void Fail(const std::string& message) const;

    // The member `key` of an object, absent when missing; Require fails when it is missing.
    Value operator[](const char* key) const;
    Value Require(const char* key) const;
    // Fails unless this is an object whose keys are all among `allowed`.
    void OnlyKeys(std::initializer_list<const char*> allowed) const;

    bool IsString() const { return value->is_string(); }
    bool IsNumber() const { return value->is_number(); }
    bool IsArray() const { return value->is_array(); }
    bool IsObject() const { return value->is_object(); }
    bool IsNull() const { return value->is_null(); }

    // Arrays: Size() fails unless this is an array (of exactly `expected` elements when given).
    size_t Size() const;
    size_t Size(size_t expected) const;
    Value At(size_t i) const;

    std::string String() const;
    bool Bool() const;
    // A finite number.
    float Float() const;
    // A finite number in [lo, hi].
    float Float(float lo, float hi) const;
    // An integer in [lo, hi].
    long long Int(long long lo, long long hi) const;
    Point3 Vec3() const;
    // Two or three numbers; a missing third one is 0.
    Point3 Vec2or3() const;
    Color Colour() const;
    // Four rows of three numbers: x, y and z axes, then the translation.
    Matrix3 Rows4x3() const;

  private:
    Value() = default;
    const json* value = nullptr;
    std::string path;
};

// Parses a JSON document, failing with the line and column of a syntax error.
json ParseJsonText(const std::string& text);

} // namespace hostscene
