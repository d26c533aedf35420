// What the plug-in and a painting application agree on besides the chunk ids (chunk_ids.h): how the
// application is started and how it answers, the sizes of the file's records and the fields of a
// returned material. Portable: the plug-in and the reference painter both build on it.
#pragma once

#include <cstddef>
#include <cstdint>

// The one launch parameter, between double quotes:
//   LAUNCH_TOKEN, then the low 32 bits of the waiting window as LAUNCH_WINDOW_DIGITS lowercase or
//   uppercase hexadecimal digits, then the exchange file's full path directly after them.
constexpr char LAUNCH_TOKEN[] = "PLUGIN_MESSAGE_1001377:hWnd:";
constexpr size_t LAUNCH_TOKEN_LENGTH = sizeof LAUNCH_TOKEN - 1;
constexpr size_t LAUNCH_WINDOW_DIGITS = 8;

// The message (wParam 0, lParam 0) that the application posts to the waiting window when it is done.
constexpr unsigned int EXCHANGE_DONE_MESSAGE = 0x8000;

// Caption of the plug-in's message boxes and of its connection dialog.
constexpr char EXCHANGE_CAPTION[] = "Quillmere 3D Exchange";

// Every chunk starts with a header of this many bytes (ChunkHeader).
constexpr int CHUNK_HEADER_SIZE = 24;

// Texture coordinates travel per face: u, v, w of its three corners, as 32-bit floats.
constexpr int UV_FLOATS_PER_FACE = 9;
constexpr int UV_BYTES_PER_FACE = UV_FLOATS_PER_FACE * 4;

// The longest string a chunk carries, terminating zero excluded: the chunk names of both files (the
// chunk writer cuts longer ones) and a return file's file names. Readers take one with its zero in 255
// bytes.
constexpr size_t CHUNK_STRING_LIMIT = 254;

// Change-mask bits of a CHUNK_RETURN_MATERIAL: each selects one field of the payload.
enum ReturnMaterialBit : uint32_t {
    RETURN_DIFFUSE_COLOR = 0x00000001,
    RETURN_DIFFUSE_AMOUNT = 0x00000002,
    RETURN_DIFFUSE_FILE = 0x00000004,
    RETURN_DIFFUSE_SWITCH = 0x00000008,
    RETURN_SPECULAR_COLOR = 0x00000010,
    RETURN_SPECULAR_AMOUNT = 0x00000020,
    RETURN_SPECULAR_FILE = 0x00000040,
    RETURN_METAL_SHADING = 0x00000080,
    RETURN_SPECULAR_LEVEL = 0x00000100,
    RETURN_GLOSSINESS = 0x00000200,
    RETURN_SPECULAR_SWITCH = 0x00000400,
    RETURN_BUMP_SWITCH = 0x00000800,
    RETURN_BUMP_AMOUNT = 0x00001000,
    RETURN_BUMP_FILE = 0x00002000,
    RETURN_REFLECTION_SWITCH = 0x00004000,
    RETURN_REFLECTION_AMOUNT = 0x00008000,
    RETURN_REFLECTION_FILE = 0x00010000,
    RETURN_DISPLACEMENT_SWITCH = 0x00020000,
    RETURN_DISPLACEMENT_AMOUNT = 0x00040000,
    RETURN_DISPLACEMENT_FILE = 0x00080000,
    RETURN_FILTER_SWITCH = 0x00100000,
    RETURN_FILTER_AMOUNT = 0x00200000,
    RETURN_FILTER_FILE = 0x00400000,
    RETURN_OPACITY_SWITCH = 0x00800000,
    RETURN_OPACITY_FILE = 0x01000000,
    RETURN_SELF_ILLUM_COLOR = 0x02000000,
    RETURN_SELF_ILLUM_AMOUNT = 0x04000000,
    RETURN_SELF_ILLUM_MAP_AMOUNT = 0x08000000,
    RETURN_SELF_ILLUM_SWITCH = 0x10000000,
    RETURN_SELF_ILLUM_FILE = 0x20000000,
};

// How a field is stored: three floats (r, g, b), one float, one 32-bit integer, or a zero-terminated
// string of at most CHUNK_STRING_LIMIT characters.
enum class ReturnFieldKind { Color, Float, Int, String };

struct ReturnMaterialField {
    ReturnMaterialBit bit;
    ReturnFieldKind kind;
};

// The payload of a CHUNK_RETURN_MATERIAL: the 32-bit change mask, then every one of these fields in
// this order, whether the mask selects it or not.
constexpr ReturnMaterialField RETURN_MATERIAL_FIELDS[] = {
    {RETURN_DIFFUSE_COLOR, ReturnFieldKind::Color},
    {RETURN_DIFFUSE_AMOUNT, ReturnFieldKind::Float},
    {RETURN_DIFFUSE_SWITCH, ReturnFieldKind::Int},
    {RETURN_DIFFUSE_FILE, ReturnFieldKind::String},
    {RETURN_SPECULAR_COLOR, ReturnFieldKind::Color},
    {RETURN_SPECULAR_AMOUNT, ReturnFieldKind::Float},
    {RETURN_SPECULAR_SWITCH, ReturnFieldKind::Int},
    {RETURN_SPECULAR_FILE, ReturnFieldKind::String},
    {RETURN_METAL_SHADING, ReturnFieldKind::Int},
    {RETURN_SPECULAR_LEVEL, ReturnFieldKind::Float},
    {RETURN_GLOSSINESS, ReturnFieldKind::Float},
    {RETURN_BUMP_SWITCH, ReturnFieldKind::Int},
    {RETURN_BUMP_AMOUNT, ReturnFieldKind::Float},
    {RETURN_BUMP_FILE, ReturnFieldKind::String},
    {RETURN_REFLECTION_SWITCH, ReturnFieldKind::Int},
    {RETURN_REFLECTION_AMOUNT, ReturnFieldKind::Float},
    {RETURN_REFLECTION_FILE, ReturnFieldKind::String},
    {RETURN_DISPLACEMENT_SWITCH, ReturnFieldKind::Int},
    {RETURN_DISPLACEMENT_AMOUNT, ReturnFieldKind::Float},
    {RETURN_DISPLACEMENT_FILE, ReturnFieldKind::String},
    {RETURN_FILTER_SWITCH, ReturnFieldKind::Int},
    {RETURN_FILTER_AMOUNT, ReturnFieldKind::Float},
    {RETURN_FILTER_FILE, ReturnFieldKind::String},
    {RETURN_OPACITY_SWITCH, ReturnFieldKind::Int},
    {RETURN_OPACITY_FILE, ReturnFieldKind::String},
    {RETURN_SELF_ILLUM_COLOR, ReturnFieldKind::Color},
    {RETURN_SELF_ILLUM_AMOUNT, ReturnFieldKind::Float},
    {RETURN_SELF_ILLUM_MAP_AMOUNT, ReturnFieldKind::Float},
    {RETURN_SELF_ILLUM_SWITCH, ReturnFieldKind::Int},
    {RETURN_SELF_ILLUM_FILE, ReturnFieldKind::String},
};
constexpr int RETURN_MATERIAL_FIELD_COUNT = sizeof RETURN_MATERIAL_FIELDS / sizeof RETURN_MATERIAL_FIELDS[0];
