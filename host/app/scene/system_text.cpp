#include "system_text.h"

#include "win32_types.h"

namespace hostscene {

#if defined(_WIN32)

std::string SystemTextToUtf8(const char* text) {
    if (!text || !*text)
        return "";
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    std::wstring wide(size_t(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), wideLength);
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(length > 0 ? size_t(length) - 1 : 0); // the terminating zero
    return utf8;
}

#else

namespace {

// Windows-1252 bytes 0x80-0x9F; the five that it leaves undefined keep their C1 code points, as the
// Windows conversion does. From 0xA0 on the code page is Latin-1.
const char16_t highControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodePointOf(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? highControls[byte - 0x80] : byte;
}

void AppendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string SystemTextToUtf8(const char* text) {
    std::string utf8;
    for (const char* p = text; p && *p; ++p)
        AppendUtf8(CodePointOf(static_cast<unsigned char>(*p)), utf8);
    return utf8;
}

#endif

} // namespace hostscene
