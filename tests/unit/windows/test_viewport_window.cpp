// The host's viewport window: it shows the rendered scene, draws it again on ForceCompleteRedraw, and
// a click hits the node drawn at that point.
#include "export_scenes.h"
#include "host_render.h"
#include "host_ui.h"
#include "hostapi.h"

#include <gtest/gtest.h>

namespace {

// What the screen shows at a point of the window, as 0xRRGGBB.
DWORD ScreenPixel(HWND window, IPoint2 point) {
    HDC dc = GetDC(window);
    COLORREF color = GetPixel(dc, point.x, point.y);
    ReleaseDC(window, dc);
    return DWORD(GetRValue(color)) << 16 | DWORD(GetGValue(color)) << 8 | GetBValue(color);
}

// Lets the window paint what is pending.
void Pump() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

TEST(ViewportWindow, ShowsTheRenderedSceneAndDrawsItAgainOnForceCompleteRedraw) {
    Interface ip;
    ip.SetBackGround(0, Point3(0.1f, 0.2f, 0.3f));
    INode* box = AddNode("Box", NewBoxObject(20.0f, 20.0f, 20.0f));
    StdMat2* material = NewStandardMaterial("Red");
    material->SetDiffuse(Color(1.0f, 0.0f, 0.0f), 0);
    box->SetMtl(material);
    HWND main = ShowHostWindow(&ip, TRUE);
    HWND viewport = FindWindowExA(main, nullptr, "QHostViewport", nullptr);
    ASSERT_NE(viewport, nullptr);
    Pump();

    IPoint2 point;
    ASSERT_TRUE(NodeScreenPoint(&ip, "Box", point));
    RECT client;
    GetClientRect(viewport, &client);
    RenderFrame frame;
    RenderActiveView(&ip, client.right, client.bottom, frame);
    EXPECT_EQ(ScreenPixel(viewport, point), frame.Pixel(point.x, point.y));
    EXPECT_EQ(frame.NodeAt(point.x, point.y), box);

    // A change the window is not told of shows at the next ForceCompleteRedraw.
    box->Hide(TRUE);
    ip.ForceCompleteRedraw();
    EXPECT_EQ(ScreenPixel(viewport, point), 0x1A334Du) << "the background where the box was";
    IPoint2 none;
    EXPECT_FALSE(NodeScreenPoint(&ip, "Box", none));
    ShowHostWindow(&ip, FALSE);
}

} // namespace
