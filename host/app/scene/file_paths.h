// File names as scene descriptions use them: relative names are taken from the describing file's
// folder; '/' and '\' both separate folders.
#pragma once

#include <string>

namespace hostscene {

// The folder part of path, with its trailing separator ("" for a bare file name).
std::string FolderOf(const std::string& path);
// name itself when it is absolute, otherwise name inside folder.
std::string ResolvePath(const std::string& folder, const std::string& name);
// The extension in lower case, without the dot ("" when there is none).
std::string ExtensionOf(const std::string& path);
// The whole content of a file; false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& content);

} // namespace hostscene
