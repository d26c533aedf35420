// The saver node: a scene-stored object that carries one text from a loaded scene to the next save.
#pragma once

#include "max.h"

#include <cstddef>

constexpr Class_ID SAVER_NODE_CLASS_ID(0x6AF62CEC, 0x741D4C7F);

// Scene-file chunk of the text, a narrow string chunk of the host.
constexpr USHORT SAVER_TEXT_CHUNK = 0x0414;

class QuillmereSaverTrackViewNode : public ReferenceTarget {
  public:
    QuillmereSaverTrackViewNode();
    ~QuillmereSaverTrackViewNode() override;
    QuillmereSaverTrackViewNode(const QuillmereSaverTrackViewNode&) = delete;
    QuillmereSaverTrackViewNode& operator=(const QuillmereSaverTrackViewNode&) = delete;

    void DeleteThis() override { delete this; }
    void GetClassName(CStr& s) override { s = "Quillmere"; }
    SClass_ID SuperClassID() override { return REF_TARGET_CLASS_ID; }
    Class_ID ClassID() override { return SAVER_NODE_CLASS_ID; }
    IOResult Save(ISave* isave) override;
    IOResult Load(ILoad* iload) override;

  private:
    // Keeps a copy of stored; the buffer grows when the text does not fit. 0, the text as it was, when
    // a larger buffer cannot be allocated.
    int StoreText(const char* stored);

    // The text, zero-terminated, in the host's heap; null only when even the first buffer could not be
    // allocated.
    char* text;
    size_t capacity;
};
