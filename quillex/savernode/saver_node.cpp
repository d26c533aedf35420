/*
 * Keeps the node's text in a host-heap buffer that only grows, saves it as one string chunk and
 * reloads it from that chunk.
 */
#include "saver_node.h"

#include <cstring>

namespace {

const size_t initialCapacity = 512;

char* NewText(size_t capacity) {
    return static_cast<char*>(MaxHeapOperators::operator new[](capacity));
}

} // namespace

QuillmereSaverTrackViewNode::QuillmereSaverTrackViewNode()
    : text(NewText(initialCapacity)), capacity(text ? initialCapacity : 0) {
    if (text)
        text[0] = '\0';
}

QuillmereSaverTrackViewNode::~QuillmereSaverTrackViewNode() {
    MaxHeapOperators::operator delete[](text);
}

int QuillmereSaverTrackViewNode::StoreText(const char* stored) {
    const size_t length = std::strlen(stored) + 1;
    // Length counts the terminator: a 5-character text needs 6 bytes and fits the initial 512
    // without growing.
    if (length > capacity) {
        char* larger = NewText(length);
        if (!larger)
            return 0;
        MaxHeapOperators::operator delete[](text);
        text = larger;
        capacity = length;
    }
    std::memcpy(text, stored, length);
    return 1;
}

IOResult QuillmereSaverTrackViewNode::Save(ISave* isave) {
    isave->BeginChunk(SAVER_TEXT_CHUNK);
    const IOResult written = isave->WriteCString(text ? text : "");
    isave->EndChunk();
    // The host hears of a failed write, so that it does not take the scene for saved.
    return written == IO_OK ? IO_OK : IO_ERROR;
}

IOResult QuillmereSaverTrackViewNode::Load(ILoad* iload) {
    while (iload->OpenChunk() == IO_OK) {
        if (iload->CurChunkID() == SAVER_TEXT_CHUNK) {
            char* stored = nullptr;
            iload->ReadCStringChunk(&stored);
            // A missing or empty stored string keeps the current text; only a failed growth fails
            // the load.
            if (stored && stored[0] != '\0' && !StoreText(stored))
                return IO_ERROR;
        }
        iload->CloseChunk();
    }
    return IO_OK;
}
