// The host's main window: a viewport on the left, the command panel on the right. It owns the
// modal dialogs of plug-ins (GetMAXHWnd) and is disabled while one is open.
#include "host_ui_state.h"

#include <commctrl.h>
#include <ole2.h>

namespace {

// The main window's default size. The panel keeps a fixed width and the viewport takes the rest.
constexpr int mainWidth = 920;
constexpr int mainHeight = 680;
constexpr int panelWidth = 240;

// The module that contains this code, without taking a reference. Classes are registered under it
// and windows are created with it, so the two match.
HINSTANCE HostcoreInstance() {
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&HostcoreInstance), &module);
    return module;
}

// Names the Edit menu's items after the steps they would take, and greys those that have none.
void UpdateEditMenu(HWND main) {
    HMENU menu = GetMenu(main);
    const struct {
        int id;
        const char* verb;
        const char* step;
    } items[] = {{ID_EDIT_UNDO, "Undo", theHold.UndoName()}, {ID_EDIT_REDO, "Redo", theHold.RedoName()}};
    for (const auto& item : items) {
        const std::string text =
            item.step ? std::string("&") + item.verb + " " + item.step : std::string("&") + item.verb;
        // MF_BYCOMMAND finds the items by the IDs NewMenuBar gave them.
        ModifyMenuA(menu, item.id, MF_BYCOMMAND | MF_STRING | (item.step ? MF_ENABLED : MF_GRAYED), item.id,
                    text.c_str());
    }
}

HMENU NewMenuBar() {
    HMENU edit = CreatePopupMenu();
    AppendMenuA(edit, MF_STRING, ID_EDIT_UNDO, "&Undo");
    AppendMenuA(edit, MF_STRING, ID_EDIT_REDO, "&Redo");
    HMENU bar = CreateMenu();
    AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    return bar;
}

LRESULT CALLBACK MainWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITMENUPOPUP:
        // The labels are refreshed just before the menu opens, so they match the current hold
        // state.
        UpdateEditMenu(hWnd);
        return 0;
    case WM_COMMAND:
        // theHold redraws the viewports after each step.
        if (LOWORD(wParam) == ID_EDIT_UNDO)
            return theHold.Undo();
        // Undo's and Redo's return value becomes the message result, which ChooseEditMenuItem
        // tests.
        if (LOWORD(wParam) == ID_EDIT_REDO)
            return theHold.Redo();
        break;
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        // The Interface passed to CreateWindowExA is kept here for InterfaceOfWindow. The break
        // lets DefWindowProcA return TRUE so that creation goes on.
        SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_SIZE: {
        Interface* ip = InterfaceOfWindow(hWnd);
        // The WM_SIZE sent during creation arrives before state->ui is set, and UiOf sends another
        // one afterwards. Example: a 900-pixel client gives a 660 viewport and a 240 panel. Under
        // 240, the viewport gets 0 and the panel gets everything.
        if (!ip || !ip->state->ui)
            break;
        HostUi& ui = *static_cast<HostUi*>(ip->state->ui);
        int width = LOWORD(lParam), height = HIWORD(lParam);
        int viewportWidth = width > panelWidth ? width - panelWidth : 0;
        MoveWindow(ui.viewport, 0, 0, viewportWidth, height, TRUE);
        MoveWindow(ui.panel, viewportWidth, 0, width - viewportWidth, height, TRUE);
        return 0;
    }
    case WM_CLOSE:
        // The user closes the host; the windows themselves go with the interface.
        ShowWindow(hWnd, SW_HIDE);
        // The window is only hidden here; ReleaseUi destroys it.
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// background is a system colour index for GetSysColorBrush.
void RegisterWindowClass(const char* name, WNDPROC proc, int background) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = proc;
    windowClass.hInstance = HostcoreInstance();
    windowClass.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512)); // IDC_ARROW
    // A negative background: the window paints all of itself (the viewport).
    windowClass.hbrBackground = background < 0 ? nullptr : GetSysColorBrush(background);
    windowClass.lpszClassName = name;
    RegisterClassA(&windowClass);
}

void RegisterHostClasses() {
    // The static flag makes registration and InitCommonControlsEx happen once per process, however
    // many interfaces call UiOf.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    RegisterWindowClass(mainWindowClass, MainWindowProc, COLOR_APPWORKSPACE);
    RegisterWindowClass(viewportClass, ViewportProc, -1);
    RegisterWindowClass(commandPanelClass, CommandPanelProc, COLOR_BTNFACE);
    RegisterCustButtonClass();
}

void ReleaseUi(Interface* ip) {
    auto* ui = static_cast<HostUi*>(ip->state->ui);
    // The utility is closed while the windows still exist, because its EndEditParams may remove
    // its pages.
    CloseOpenUtility(ip);
    ip->ClearPickMode();
    // mainWindow is cleared only if it is still ours; a window set through SetMAXHWnd is left in
    // place.
    if (ip->state->mainWindow == ui->main)
        ip->state->mainWindow = nullptr;
    // The UI is detached before DestroyWindow. Messages sent during destruction then find
    // state->ui null, which makes the viewport and WM_SIZE handlers fall through.
    ip->state->ui = nullptr;
    ip->state->redrawUi = nullptr;
    DestroyWindow(ui->main);
    // OleUninitialize runs only when OleInitialize succeeded, which keeps the calls paired on this
    // thread.
    if (ui->oleInitialized)
        OleUninitialize();
    delete ui;
}

HWND CreateChild(const char* windowClass, const char* text, DWORD style, int id, HWND parent, Interface* ip) {
    // For a child window, the HMENU argument carries the control ID.
    return CreateWindowExA(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), HostcoreInstance(), ip);
}

} // namespace

Interface* InterfaceOfWindow(HWND hWnd) {
    // GetParent also returns the owner of an owned top-level window. This walk therefore resolves
    // dialogs owned by the main window as well as its children.
    for (HWND window = hWnd; window; window = GetParent(window)) {
        char name[64] = "";
        GetClassNameA(window, name, sizeof name);
        if (lstrcmpA(name, mainWindowClass) == 0)
            return reinterpret_cast<Interface*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    }
    return nullptr;
}

// Creates the UI on first use, in a set order: classes, OLE, the main window (whose WM_NCCREATE
// stores ip), the children, and then publishing ui and its callbacks.
HostUi& UiOf(Interface* ip) {
    if (ip->state->ui)
        return *static_cast<HostUi*>(ip->state->ui);
    RegisterHostClasses();
    auto* ui = new HostUi(ip);
    // The shell's dialogs (the folder browser) need OLE on the thread that shows them.
    HRESULT ole = OleInitialize(nullptr);
    // S_FALSE, meaning OLE was already initialized, also counts as success and still needs the
    // matching OleUninitialize.
    ui->oleInitialized = SUCCEEDED(ole);
    ui->main =
        CreateWindowExA(0, mainWindowClass, "qhost", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                        CW_USEDEFAULT, mainWidth, mainHeight, nullptr, NewMenuBar(), HostcoreInstance(), ip);
    ui->viewport = CreateChild(viewportClass, "", WS_BORDER, 0, ui->main, ip);
    ui->panel = CreateChild(commandPanelClass, "", WS_CLIPCHILDREN | WS_VSCROLL, 0, ui->main, ip);
    ui->selectButton = CreateChild("BUTTON", "Select", BS_PUSHBUTTON, ID_SELECT_BUTTON, ui->panel, ip);
    ui->utilityList = CreateChild("LISTBOX", "", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_HASSTRINGS,
                                  ID_UTILITY_LIST, ui->panel, ip);
    HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    SendMessageA(ui->selectButton, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessageA(ui->utilityList, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ip->state->ui = ui;
    ip->state->releaseUi = ReleaseUi;
    ip->state->redrawUi = RedrawViewport;
    // A window already set through SetMAXHWnd is kept.
    if (!ip->state->mainWindow)
        ip->state->mainWindow = ui->main;
    RECT client;
    GetClientRect(ui->main, &client);
    // This WM_SIZE replaces the one skipped during creation, since ui was not yet published then.
    SendMessageA(ui->main, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    LayOutRollupPages(*ui);
    FillUtilityList(ip);
    return *ui;
}

HWND ShowHostWindow(Interface* ip, BOOL show) {
    HostUi& ui = UiOf(ip);
    // The list is refilled on every show, so the current class directory is reflected.
    FillUtilityList(ip);
    ShowWindow(ui.main, show ? SW_SHOW : SW_HIDE);
    if (show)
        UpdateWindow(ui.main);
    return ui.main;
}

HWND Interface::GetMAXHWnd() {
    // With no main window set, this creates the UI, which records its main window.
    if (!state->mainWindow)
        UiOf(this);
    return state->mainWindow;
}

void Interface::SetMAXHWnd(HWND hWnd) {
    state->mainWindow = hWnd;
}

int ChooseEditMenuItem(Interface* ip, const char* item) {
    HostUi& ui = UiOf(ip);
    const bool undo = item && lstrcmpA(item, "Undo") == 0;
    // Only the exact, case-sensitive "Undo" and "Redo" are accepted; anything else, including
    // null, gives 0.
    if (!undo && !(item && lstrcmpA(item, "Redo") == 0))
        return 0;
    const int id = undo ? ID_EDIT_UNDO : ID_EDIT_REDO;
    // The menu state is refreshed first, so the greyed test reflects the hold and does not depend
    // on when the menu was last opened.
    UpdateEditMenu(ui.main);
    if (GetMenuState(GetMenu(ui.main), id, MF_BYCOMMAND) & MF_GRAYED)
        return 0;
    // This is the same command the menu sends. It gives 1 only when Undo or Redo returned nonzero.
    return SendMessageA(ui.main, WM_COMMAND, MAKEWPARAM(id, 0), 0) ? 1 : 0;
}
