// CStr: a zero-terminated narrow string owning its buffer; an empty string holds no buffer.
#include "max_types.h"

#include <cstdlib>
#include <cstring>

namespace {
char* Duplicate(const char* text) {
    // Null and "" both give null, so an empty CStr owns no memory. A failed malloc also gives
    // null, which leaves the string empty.
    if (!text || !*text)
        return nullptr;
    std::size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(n));
    if (copy)
        std::memcpy(copy, text, n);
    return copy;
}
} // namespace

CStr::CStr() : buf(nullptr) {}
CStr::CStr(const char* text) : buf(Duplicate(text)) {}
CStr::CStr(const CStr& other) : buf(Duplicate(other.buf)) {}
CStr::~CStr() {
    std::free(buf);
}

CStr& CStr::operator=(const CStr& other) {
    return *this = other.buf;
}

CStr& CStr::operator=(const char* text) {
    // The copy is made before the old buffer is freed, so assigning a string its own buffer, as
    // the CStr overload does on self-assignment, still works.
    char* copy = Duplicate(text);
    std::free(buf);
    buf = copy;
    return *this;
}

CStr& CStr::operator+=(const char* text) {
    if (!text || !*text)
        return *this;
    std::size_t have = buf ? std::strlen(buf) : 0;
    std::size_t add = std::strlen(text);
    char* grown = static_cast<char*>(std::realloc(buf, have + add + 1));
    // If realloc fails, the old buffer is untouched and the text is not appended.
    if (!grown)
        return *this;
    std::memcpy(grown + have, text, add + 1);
    buf = grown;
    return *this;
}

int CStr::Length() const {
    return buf ? int(std::strlen(buf)) : 0;
}

bool CStr::operator==(const char* text) const {
    // A null argument compares equal to the empty string.
    return std::strcmp(data(), text ? text : "") == 0;
}
