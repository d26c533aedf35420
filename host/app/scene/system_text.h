// The host's 8-bit text (node, material and file names) is in the system code page; reports are JSON,
// which is UTF-8.
#pragma once

#include <string>

namespace hostscene {

// text, in the system code page, as UTF-8; "" for null. In the Windows build the system's own
// conversion of its code page; natively Windows-1252, the code page of the machines the host runs on.
std::string SystemTextToUtf8(const char* text);

} // namespace hostscene
