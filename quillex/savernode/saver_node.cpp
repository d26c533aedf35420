#include "saver_node.h"

#include <cstring>
#include <new>

namespace {

const size_t initialCapacity = 512;

} // namespace

QuillmereSaverTrackViewNode::QuillmereSaverTrackViewNode()
    : text(new (std::nothrow) char[initialCapacity]), capacity(text ? initialCapacity : 0) {
    if (text)
        text[0] = '\0';
}

QuillmereSaverTrackViewNode::~QuillmereSaverTrackViewNode() {
    delete[] text;
}

void QuillmereSaverTrackViewNode::StoreText(const char* stored) {
    const size_t length = std::strlen(stored) + 1;
    if (length > capacity) {
        char* larger = new (std::nothrow) char[length];
        if (!larger)
            return;
        delete[] text;
        text = larger;
        capacity = length;
    }
    std::memcpy(text, stored, length);
}

IOResult QuillmereSaverTrackViewNode::Save(ISave* isave) {
    isave->BeginChunk(SAVER_TEXT_CHUNK);
    isave->WriteCString(text ? text : "");
    isave->EndChunk();
    return IO_OK;
}

IOResult QuillmereSaverTrackViewNode::Load(ILoad* iload) {
    while (iload->OpenChunk() == IO_OK) {
        if (iload->CurChunkID() == SAVER_TEXT_CHUNK) {
            char* stored = nullptr;
            iload->ReadCStringChunk(&stored);
            if (stored && stored[0] != '\0')
                StoreText(stored);
        }
        iload->CloseChunk();
    }
    return IO_OK;
}
