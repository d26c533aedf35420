// The host's 8-bit text (node, material and file names) is in the system code page; reports and
// scene descriptions are JSON, which is UTF-8.
#pragma once

#include <string>

namespace hostscene {

// text, in the system code page, as UTF-8; "" for null. In the Windows build the system's own
// conversion of its code page; natively Windows-1252, the code page of the machines the host runs on.
std::string SystemTextToUtf8(const char* text);

// UTF-8 text (a name from a scene description) in the system code page, the host's text; a character
// that the code page lacks becomes '?' ("??" beyond U+FFFF), as the system's conversion makes it, and
// so does a byte that is not UTF-8.
std::string Utf8ToSystemText(const std::string& utf8);

} // namespace hostscene
