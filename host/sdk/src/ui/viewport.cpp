// The viewport and the host's command modes. The viewport shows every visible node of the scene in
// a cell of its own, in scene order, so that a point of the window names at most one node; a left
// click there is the host's hit test. Pick modes: the active PickModeCallback receives the hit
// tests, picks and right clicks of the viewport until it ends.
#include "host_ui_state.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int CELL_WIDTH = 150;
constexpr int CELL_HEIGHT = 28;
constexpr int CELL_GAP = 4;

void CollectNodes(INode* node, bool shownOnly, std::vector<INode*>& nodes) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) {
        INode* child = node->GetChildNode(i);
        if (!shownOnly || !child->IsHidden())
            nodes.push_back(child);
        CollectNodes(child, shownOnly, nodes);
    }
}

// The scene's nodes in scene order (depth first), without the root; shownOnly leaves hidden ones out.
std::vector<INode*> SceneNodes(Interface* ip, bool shownOnly) {
    std::vector<INode*> nodes;
    CollectNodes(ip->GetRootNode(), shownOnly, nodes);
    return nodes;
}

int Columns(HWND viewport) {
    RECT client;
    GetClientRect(viewport, &client);
    int columns = (client.right - CELL_GAP) / (CELL_WIDTH + CELL_GAP);
    return columns > 0 ? columns : 1;
}

RECT CellRect(HWND viewport, int index) {
    int columns = Columns(viewport);
    int left = CELL_GAP + (index % columns) * (CELL_WIDTH + CELL_GAP);
    int top = CELL_GAP + (index / columns) * (CELL_HEIGHT + CELL_GAP);
    return RECT{left, top, left + CELL_WIDTH, top + CELL_HEIGHT};
}

// The node shown at point of the viewport; frozen nodes cannot be hit.
INode* NodeAt(Interface* ip, IPoint2 point) {
    HWND viewport = UiOf(ip).viewport;
    std::vector<INode*> nodes = SceneNodes(ip, true);
    for (size_t i = 0; i < nodes.size(); ++i) {
        RECT cell = CellRect(viewport, int(i));
        if (point.x >= cell.left && point.x < cell.right && point.y >= cell.top && point.y < cell.bottom)
            return nodes[i]->IsFrozen() ? nullptr : nodes[i];
    }
    return nullptr;
}

void Paint(HWND hWnd, Interface* ip) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hWnd, &paint);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    std::vector<INode*> nodes = SceneNodes(ip, true);
    for (size_t i = 0; i < nodes.size(); ++i) {
        RECT cell = CellRect(hWnd, int(i));
        bool selected = nodes[i]->Selected();
        FillRect(dc, &cell, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
        DrawEdge(dc, &cell, EDGE_ETCHED, BF_RECT);
        SetTextColor(dc, GetSysColor(nodes[i]->IsFrozen() ? COLOR_GRAYTEXT
                                     : selected           ? COLOR_HIGHLIGHTTEXT
                                                          : COLOR_BTNTEXT));
        DrawTextA(dc, nodes[i]->GetName(), -1, &cell,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    SelectObject(dc, oldFont);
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
    for (INode* node : SceneNodes(ip, false))
        node->Select(node == hit);
    InvalidateRect(hWnd, nullptr, TRUE);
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
    HWND viewport = UiOf(ip).viewport;
    std::vector<INode*> nodes = SceneNodes(ip, true);
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (strcmp(nodes[i]->GetName(), name) == 0) {
            RECT cell = CellRect(viewport, int(i));
            point = IPoint2((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
            return TRUE;
        }
    }
    return FALSE;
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
    for (INode* node : SceneNodes(ip, false)) {
        bool chosen = false;
        for (int i = 0; i < count; ++i) {
            if (strcmp(node->GetName(), names[i]) == 0)
                chosen = found[i] = true;
        }
        node->Select(chosen);
    }
    InvalidateRect(UiOf(ip).viewport, nullptr, TRUE);
    return std::find(found.begin(), found.end(), false) == found.end() ? 1 : 0;
}

void StartSelectMode(Interface* ip) {
    ip->ClearPickMode();
}
