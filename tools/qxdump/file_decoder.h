// Decodes exchange files and return files byte by byte, independently of the plug-in's reader, into
// an ordered JSON tree: every chunk with its offset, header and decoded fields, and the structural
// problems found, each with the offset where it lies.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using DumpJson = nlohmann::ordered_json;

struct DecodeOptions {
    // Arrays longer than this many entries are summarised (count and the first entries) unless full.
    bool full = false;
    size_t summaryLength = 4;
};

// The decoded file:
//   {"kind": "exchange" | "return" | "empty" | "mixed", "bytes": N,
//    "chunks": [{"offset", "id", "idName", "key", "size", "name", "fields": {...}, "children": [...]}],
//    "problems": [{"offset", "problem"}]}
// Keys and references are hexadecimal strings ("0x1a2b"), so that 64-bit keys survive any JSON reader.
DumpJson DecodeFile(const std::vector<unsigned char>& bytes, const DecodeOptions& options);

// The texture layout of one mesh: three (u, v) corners a face.
struct UvLayout {
    std::string source;         // "exchange file CHUNK_MESH \"Box01\" key 0x..." and the like
    std::vector<float> corners; // u, v of each corner, face after face
};

// Finds the layout of the mesh whose key (hexadecimal "0x..." or decimal) or name is keyOrName: the
// texture corners of a CHUNK_MESH of an exchange file, or the coordinates of a CHUNK_RETURN_UV of a
// return file. Returns false, with the reason in error, when there is none.
bool FindUvLayout(const std::vector<unsigned char>& bytes, const std::string& keyOrName, UvLayout& layout,
                  std::string& error);
