// Pictures of a mesh's texture layout: faces outlined in (u, v) space over the unit square, and the
// places where faces overlap filled red.
#pragma once

#include "file_decoder.h"

// Faces of the layout that overlap another face somewhere (coverage at a 1024 x 1024 grid of the unit
// square, with coordinates outside it wrapped in): true for each face that does.
std::vector<bool> OverlappingFaces(const UvLayout& layout);

// Writes the layout as an SVG (path ending in .svg) or PNG (.png) picture. False, with the reason in
// error, for another extension or a file that cannot be written.
bool WriteUvLayout(const UvLayout& layout, const std::string& path, std::string& error);
