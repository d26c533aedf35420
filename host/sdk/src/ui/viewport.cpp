// The viewport and the host's command modes. The viewport shows the scene as the host's renderer
// draws it through the active viewport (host_render.h), redrawn on ForceCompleteRedraw; a left click
// is the host's hit test on the rendered triangles. Pick modes: the active PickModeCallback receives
// the hit tests, picks and right clicks of the viewport until it ends.
#include "host_ui_state.h"

#include "host_render.h"

#include <algorithm>
#include <cstring>

namespace {

void CollectNodes(INode* node, std::vector<INode*>& nodes) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        nodes.push_back(child);
        CollectNodes(child, nodes);
    }
}

// The scene's nodes in scene order (depth first), without the root.
std::vector<INode*> SceneNodes(Interface* ip) {
    std::vector<INode*> nodes;
    CollectNodes(ip->GetRootNode(), nodes);
    return nodes;
}

// Renders the scene at the size of the viewport window.
void RenderViewport(Interface* ip, RenderFrame& frame) {
    RECT client;
    GetClientRect(UiOf(ip).viewport, &client);
    RenderActiveView(ip, std::max(1, int(client.right)), std::max(1, int(client.bottom)), frame);
}

// The node drawn in front at a point of the viewport; frozen nodes cannot be hit.
INode* NodeAt(Interface* ip, IPoint2 point) {
    RenderFrame frame;
    RenderViewport(ip, frame);
    INode* node = frame.NodeAt(point.x, point.y);
    return node && !node->IsFrozen() ? node : nullptr;
}

void Paint(HWND hWnd, Interface* ip) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hWnd, &paint);
    RenderFrame frame;
    RenderViewport(ip, frame);
    // A top-down 32-bit DIB: blue, green, red and a spare byte a pixel.
    const int width = frame.Width(), height = frame.Height();
    std::vector<BYTE> bgrx(size_t(width) * height * 4);
    const BYTE* rgb = frame.Pixels();
    for (size_t i = 0; i < size_t(width) * height; ++i) {
        bgrx[i * 4] = rgb[i * 3 + 2];
        bgrx[i * 4 + 1] = rgb[i * 3 + 1];
        bgrx[i * 4 + 2] = rgb[i * 3];
    }
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, 0, 0, width, height, 0, 0, 0, height, bgrx.data(), &info, DIB_RGB_COLORS);
    EndPaint(hWnd, &paint);
}

// A left click: under a pick mode the hit test and the pick, otherwise a selection. TRUE on a hit.
BOOL LeftClick(Interface* ip, HWND hWnd, IPoint2 point) {
    if (PickModeCallback* mode = ip->GetPickMode()) {
        ViewExp* vpt = ip->GetActiveViewport();
        vpt->closestHit = nullptr;
        BOOL hit = mode->HitTest(ip, hWnd, vpt, point, 0);
        // Pick returning TRUE ends the mode, unless it already made way for another one.
        if (hit && mode->Pick(ip, vpt) && ip->GetPickMode() == mode)
            ip->ClearPickMode();
        ip->ReleaseViewport(vpt);
        return hit;
    }
    INode* hit = NodeAt(ip, point);
    for (INode* node : SceneNodes(ip))
        node->Select(node == hit);
    InvalidateRect(hWnd, nullptr, FALSE);
    return hit != nullptr;
}

// A right click: a pick mode may end on it. TRUE when a pick mode received it.
BOOL RightClick(Interface* ip) {
    PickModeCallback* mode = ip->GetPickMode();
    if (!mode)
        return FALSE;
    ViewExp* vpt = ip->GetActiveViewport();
    if (mode->RightClick(ip, vpt) && ip->GetPickMode() == mode)
        ip->ClearPickMode();
    ip->ReleaseViewport(vpt);
    return TRUE;
}

IPoint2 PointOf(LPARAM lParam) {
    return IPoint2(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
}

} // namespace

LRESULT CALLBACK ViewportProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Interface* ip = InterfaceOfWindow(hWnd);
    if (ip && ip->state->ui) {
        switch (message) {
        case WM_PAINT:
            Paint(hWnd, ip);
            return 0;
        case WM_LBUTTONDOWN:
            return LeftClick(ip, hWnd, PointOf(lParam));
        case WM_RBUTTONDOWN:
            return RightClick(ip);
        default:
            break;
        }
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

INode* Interface::PickNode(HWND, IPoint2 pt, PickNodeCallback* filter) {
    INode* node = NodeAt(this, pt);
    if (node && filter && !filter->Filter(node))
        node = nullptr;
    state->viewport.closestHit = node;
    return node;
}

BOOL NodeScreenPoint(Interface* ip, const char* name, IPoint2& point) {
    RenderFrame frame;
    RenderViewport(ip, frame);
    for (INode* node : SceneNodes(ip))
        if (strcmp(node->GetName(), name) == 0 && frame.NodePoint(node, point))
            return TRUE;
    return FALSE;
}

void RedrawViewport(Interface* ip) {
    HWND viewport = UiOf(ip).viewport;
    InvalidateRect(viewport, nullptr, FALSE);
    UpdateWindow(viewport);
}

int ClickNode(Interface* ip, const char* name) {
    IPoint2 point;
    if (!name || !NodeScreenPoint(ip, name, point))
        return 0;
    HWND viewport = UiOf(ip).viewport;
    LPARAM where = MAKELPARAM(point.x, point.y);
    LRESULT hit = SendMessageA(viewport, WM_LBUTTONDOWN, MK_LBUTTON, where);
    SendMessageA(viewport, WM_LBUTTONUP, 0, where);
    return hit ? 1 : 0;
}

int RightClickViewport(Interface* ip) {
    HWND viewport = UiOf(ip).viewport;
    LRESULT received = SendMessageA(viewport, WM_RBUTTONDOWN, MK_RBUTTON, 0);
    SendMessageA(viewport, WM_RBUTTONUP, 0, 0);
    return received ? 1 : 0;
}

int SelectNodes(Interface* ip, const char* const* names, int count) {
    std::vector<bool> found(count, false);
    for (INode* node : SceneNodes(ip)) {
        bool chosen = false;
        for (int i = 0; i < count; ++i) {
            if (strcmp(node->GetName(), names[i]) == 0)
                chosen = found[i] = true;
        }
        node->Select(chosen);
    }
    InvalidateRect(UiOf(ip).viewport, nullptr, FALSE);
    return std::find(found.begin(), found.end(), false) == found.end() ? 1 : 0;
}

void StartSelectMode(Interface* ip) {
    ip->ClearPickMode();
}
