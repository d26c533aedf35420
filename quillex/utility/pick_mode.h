// The "Export Object" pick mode and its node filter, which accepts only renderable geometry.
#pragma once

#include "max.h"

class QuillmereExchangePickNodeCallback : public PickNodeCallback {
  public:
    BOOL Filter(INode* node) override;
};

class QuillmereExchangePickModeCallback : public PickModeCallback {
  public:
    BOOL HitTest(Interface* ip, HWND hWnd, ViewExp* vpt, IPoint2 m, int flags) override;
    BOOL Pick(Interface* ip, ViewExp* vpt) override;
    BOOL RightClick(Interface*, ViewExp*) override { return TRUE; }
    void EnterMode(Interface*) override;
    void ExitMode(Interface*) override;
    PickNodeCallback* GetFilter() override;
};

extern QuillmereExchangePickModeCallback thePickMode;
extern QuillmereExchangePickNodeCallback theNodeFilter;
