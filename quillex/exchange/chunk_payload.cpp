/*
 * Each read checks its length against the reader's BytesLeft through Fits, whose ok flag, once
 * false, fails every later read.
 */
#include "chunk_payload.h"

bool ChunkPayload::Fits(int64_t length) {
    ok = ok && length >= 0 && length <= file.BytesLeft();
    return ok;
}

int ChunkPayload::Read(void* data, int64_t length) {
    ok = Fits(length) && file.Read(data, static_cast<int>(length));
    return ok;
}

int ChunkPayload::String(std::string& text, size_t limit) {
    text.clear();
    // With limit characters taken, a further non-zero byte fails the string instead of being kept.
    for (char c = 0; Read(&c, 1); text.push_back(c)) {
        if (c == 0)
            return 1;
        if (text.size() == limit)
            break;
    }
    ok = false;
    return 0;
}

int ChunkPayload::Count(int64_t itemSize, int32_t& count) {
    ok = Field(count) && count >= 0 && count * itemSize <= file.BytesLeft();
    return ok;
}
