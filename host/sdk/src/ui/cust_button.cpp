// The "CustButton" window class behind ICustButton: a push button, or a check button that stays
// pressed and shows its highlight colour while checked. A click notifies the parent with
// WM_COMMAND (BN_CLICKED), as a standard button does; the check state changes only through
// SetCheck (for pick buttons the pick mode sets it).
#include "host_ui_state.h"

namespace {

// Window class names compare case-insensitively, so StateOf uses lstrcmpiA.
constexpr char CUST_BUTTON_CLASS[] = "CustButton";

// One per window. It is allocated on WM_NCCREATE, its pointer is kept in extra window bytes at
// offset 0, and it is deleted on WM_NCDESTROY.
struct CustButtonState {
    CustButType type = CBT_PUSH;
    BOOL checked = FALSE;
    BOOL pressed = FALSE; // the mouse is held down on it
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Null means Paint uses DEFAULT_GUI_FONT.
    HFONT font = nullptr;
};

CustButtonState* StateOf(HWND hWnd) {
    char name[32] = "";
    // The class check comes before reading slot 0, so a window of any other class gives null
    // instead of having its own extra bytes read as a state.
    if (!IsWindow(hWnd) || !GetClassNameA(hWnd, name, sizeof name) || lstrcmpiA(name, CUST_BUTTON_CLASS) != 0)
        return nullptr;
    return reinterpret_cast<CustButtonState*>(GetWindowLongPtrA(hWnd, 0));
}

void Paint(HWND hWnd, const CustButtonState& state) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hWnd, &paint);
    RECT rect;
    GetClientRect(hWnd, &rect);
    // Only a checked CBT_CHECK button is lit. A push button with checked set still draws raised.
    bool lit = state.type == CBT_CHECK && state.checked;
    HBRUSH face = CreateSolidBrush(lit ? state.highlight : GetSysColor(COLOR_BTNFACE));
    FillRect(dc, &rect, face);
    DeleteObject(face);
    DrawEdge(dc, &rect, lit || state.pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    char text[256] = "";
    GetWindowTextA(hWnd, text, sizeof text);
    HGDIOBJ oldFont = SelectObject(dc, state.font ? state.font : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(hWnd) ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    if (lit || state.pressed)
        OffsetRect(&rect, 1, 1);
    DrawTextA(dc, text, -1, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    SelectObject(dc, oldFont);
    EndPaint(hWnd, &paint);
}

LRESULT CALLBACK CustButtonProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Messages that arrive before WM_NCCREATE find slot 0 still zero and go straight to
    // DefWindowProcA.
    if (message == WM_NCCREATE)
        SetWindowLongPtrA(hWnd, 0, reinterpret_cast<LONG_PTR>(new CustButtonState));
    auto* state = reinterpret_cast<CustButtonState*>(GetWindowLongPtrA(hWnd, 0));
    if (!state)
        return DefWindowProcA(hWnd, message, wParam, lParam);
    switch (message) {
    case WM_NCDESTROY:
        // The slot is zeroed before the delete, so StateOf and later messages see null rather than
        // freed memory. The break still lets DefWindowProcA finish WM_NCDESTROY.
        SetWindowLongPtrA(hWnd, 0, 0);
        delete state;
        break;
    case WM_SETFONT:
        state->font = reinterpret_cast<HFONT>(wParam);
        // lParam is WM_SETFONT's redraw flag.
        if (lParam)
            InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(state->font);
    case WM_PAINT:
        Paint(hWnd, *state);
        return 0;
    case WM_LBUTTONDOWN:
        state->pressed = TRUE;
        // Capture makes a button-up outside the control still arrive here.
        SetCapture(hWnd);
        InvalidateRect(hWnd, nullptr, TRUE);
        return 0;
    case WM_LBUTTONUP:
        // A click needs a press that began on the button and a release inside its client area. The
        // short casts keep captured positions signed, so x = -5 stays -5 instead of 65531 and
        // fails PtInRect.
        if (state->pressed) {
            state->pressed = FALSE;
            ReleaseCapture();
            InvalidateRect(hWnd, nullptr, TRUE);
            RECT rect;
            GetClientRect(hWnd, &rect);
            POINT point = {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
            if (PtInRect(&rect, point))
                SendMessageA(GetParent(hWnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hWnd), BN_CLICKED),
                             reinterpret_cast<LPARAM>(hWnd));
        }
        return 0;
    case WM_CAPTURECHANGED:
        // A press interrupted by losing capture ends without a click.
        if (state->pressed) {
            state->pressed = FALSE;
            InvalidateRect(hWnd, nullptr, TRUE);
        }
        return 0;
    case WM_ENABLE:
    case WM_SETTEXT: {
        // The default handler stores the new text or enabled state first, so the repaint shows it.
        LRESULT result = DefWindowProcA(hWnd, message, wParam, lParam);
        InvalidateRect(hWnd, nullptr, TRUE);
        return result;
    }
    case WM_GETDLGCODE:
        // Tells the dialog manager to treat the control as a button.
        return DLGC_BUTTON;
    default:
        break;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// The interface a plug-in holds on one CustButton window; it outlives nothing: once the window is
// gone its calls do nothing.
class CustButtonHandle : public ICustButton {
  public:
    // Holds only the window handle. Each call looks the state up again, so calls made after the
    // window is destroyed find null and do nothing.
    explicit CustButtonHandle(HWND control) : hWnd(control) {}
    void SetType(CustButType type) override {
        Change([&](CustButtonState& s) { s.type = type; });
    }
    void SetCheck(BOOL checked) override {
        Change([&](CustButtonState& s) { s.checked = checked ? TRUE : FALSE; });
    }
    BOOL IsChecked() override {
        CustButtonState* state = StateOf(hWnd);
        // A push button reports unchecked whatever SetCheck stored.
        return state && state->type == CBT_CHECK && state->checked;
    }
    void SetHighlightColor(COLORREF color) override {
        Change([&](CustButtonState& s) { s.highlight = color; });
    }
    void SetText(const char* text) override {
        if (StateOf(hWnd))
            SetWindowTextA(hWnd, text);
    }

  private:
    template <typename Edit> void Change(Edit edit) {
        if (CustButtonState* state = StateOf(hWnd)) {
            edit(*state);
            InvalidateRect(hWnd, nullptr, TRUE);
        }
    }
    HWND hWnd;
};

} // namespace

void RegisterCustButtonClass() {
    WNDCLASSA windowClass = {};
    // Global, so that dialogs of any module find it by name.
    windowClass.style = CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = CustButtonProc;
    // One pointer of extra bytes, at offset 0, holds the CustButtonState.
    windowClass.cbWndExtra = sizeof(CustButtonState*);
    HMODULE module = nullptr;
    // The class instance is the module that contains CustButtonProc, and it is found without
    // adding a reference count.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&CustButtonProc), &module);
    windowClass.hInstance = module;
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    windowClass.lpszClassName = CUST_BUTTON_CLASS;
    RegisterClassA(&windowClass);
}

ICustButton* GetICustButton(HWND hCtrl) {
    // Each call allocates a new handle, which ReleaseICustButton frees. Windows of other classes
    // give null.
    return StateOf(hCtrl) ? new CustButtonHandle(hCtrl) : nullptr;
}

void ReleaseICustButton(ICustButton* button) {
    // Frees only the handle; the window and its state are untouched.
    delete button;
}
