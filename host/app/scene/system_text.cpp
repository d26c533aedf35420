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

std::string Utf8ToSystemText(const std::string& utf8) {
    if (utf8.empty())
        return "";
    const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(size_t(wideLength), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), wideLength);
    // No best fit ("a" for "ā"): a character that the code page lacks is '?' on every system.
    const int length =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size_t(length), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.c_str(), -1, text.data(), length, nullptr,
                        nullptr);
    text.resize(length > 0 ? size_t(length) - 1 : 0);
    return text;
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

// The byte of the code page for code point c, '?' when it has none.
char ByteOf(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return char(c);
    for (int i = 0; i < 32; ++i)
        if (highControls[i] == c)
            return char(0x80 + i);
    return '?';
}

// The code point that starts at text[at] and the number of bytes it takes; 0xFFFD for a byte that
// does not start a well-formed sequence (which then takes one byte).
char32_t NextCodePoint(const std::string& text, size_t at, size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    length = lead < 0x80                   ? 1
             : lead >= 0xC2 && lead < 0xE0 ? 2
             : lead >= 0xE0 && lead < 0xF0 ? 3
             : lead >= 0xF0 && lead < 0xF5 ? 4
                                           : 0;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t i = 1; length > 0 && i < length; ++i) {
        const unsigned char next = at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
        if ((next & 0xC0) != 0x80)
            length = 0;
        c = c << 6 | (next & 0x3F);
    }
    const char32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (length == 0 || c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) {
        length = 1;
        return 0xFFFD;
    }
    return c;
}

} // namespace

std::string SystemTextToUtf8(const char* text) {
    std::string utf8;
    for (const char* p = text; p && *p; ++p)
        AppendUtf8(CodePointOf(static_cast<unsigned char>(*p)), utf8);
    return utf8;
}

std::string Utf8ToSystemText(const std::string& utf8) {
    std::string text;
    for (size_t at = 0, length = 0; at < utf8.size(); at += length) {
        const char32_t c = NextCodePoint(utf8, at, length);
        // Beyond U+FFFF a character is two UTF-16 units, each of which the system's conversion
        // turns into a '?'.
        text += c > 0xFFFF ? std::string("??") : std::string(1, ByteOf(c));
    }
    return text;
}

#endif

} // namespace hostscene
