// The command panel: the "Select" command, the Utilities list, and the rollup pages that an open
// utility adds, each a child dialog from the utility module's resources under its title.
#include "host_ui_state.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Layout sizes in pixels for LayOutRollupPages. The Select button sits at y 8. The list sits at
// 2*8+24 = 40. The first page title sits at 40+80+8 = 128.
constexpr int margin = 8;
constexpr int selectHeight = 24;
constexpr int listHeight = 80;
constexpr int titleHeight = 18;

// Returns the first directory entry that passes the same filter as FillUtilityList, so only names
// the list can show will open. A null ClassName is skipped before strcmp sees it.
ClassDesc* FindPublicUtility(Interface* ip, const char* className) {
    for (int i = 0; i < ip->NumClasses(); ++i) {
        ClassDesc* cd = ip->GetClass(i);
        if (cd && cd->SuperClassID() == UTILITY_CLASS_ID && cd->IsPublic() && cd->ClassName() &&
            strcmp(cd->ClassName(), className) == 0)
            return cd;
    }
    return nullptr;
}

// Unlike UiOf, this never creates the windows, so it returns null before the first UiOf call and
// after ReleaseUi.
HostUi* ExistingUi(Interface* ip) {
    return static_cast<HostUi*>(ip->state->ui);
}

// Shows which utility is open in the Utilities list (none when name is null).
void MarkOpenUtility(HostUi& ui, const char* name) {
    // With a start of -1, LB_FINDSTRINGEXACT searches the whole list. A name that is absent gives
    // LB_ERR, which clears the selection just as a null name does.
    LRESULT index = name ? SendMessageA(ui.utilityList, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(name))
                         : LB_ERR;
    SendMessageA(ui.utilityList, LB_SETCURSEL, index == LB_ERR ? static_cast<WPARAM>(-1) : index, 0);
}

// A decimal control ID, or -1 when text is not one.
int ControlIdOf(const char* text) {
    // An empty string, or one with any non-digit, gives -1. For example "12" gives 12 and "12a"
    // gives -1. "0" is accepted as control ID 0.
    if (!*text || strspn(text, "0123456789") != strlen(text))
        return -1;
    return atoi(text);
}

} // namespace

LRESULT CALLBACK CommandPanelProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        Interface* ip = InterfaceOfWindow(hWnd);
        int id = LOWORD(wParam), code = HIWORD(wParam);
        // ip is null when the panel has no main-window ancestor, and the click then goes to
        // DefWindowProcA.
        if (ip && id == ID_SELECT_BUTTON && code == BN_CLICKED) {
            StartSelectMode(ip);
            return 0;
        }
        if (ip && id == ID_UTILITY_LIST && code == LBN_SELCHANGE) {
            HWND list = reinterpret_cast<HWND>(lParam);
            LRESULT index = SendMessageA(list, LB_GETCURSEL, 0, 0);
            char name[256] = "";
            // LB_GETTEXTLEN excludes the terminator, so a length below 256 fits the buffer. A
            // longer item is ignored rather than truncated into a wrong name.
            if (index != LB_ERR && SendMessageA(list, LB_GETTEXTLEN, index, 0) < LRESULT(sizeof name)) {
                SendMessageA(list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name));
                // OpenUtility refills this same list while its selection notification is still
                // being handled.
                OpenUtility(ip, name);
            }
            return 0;
        }
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// The list has no LBS_SORT, so items keep the directory order. LB_RESETCONTENT drops the
// selection, which the last step restores.
void FillUtilityList(Interface* ip) {
    HostUi& ui = UiOf(ip);
    SendMessageA(ui.utilityList, LB_RESETCONTENT, 0, 0);
    for (int i = 0; i < ip->NumClasses(); ++i) {
        ClassDesc* cd = ip->GetClass(i);
        if (cd && cd->SuperClassID() == UTILITY_CLASS_ID && cd->IsPublic() && cd->ClassName())
            SendMessageA(ui.utilityList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(cd->ClassName()));
    }
    MarkOpenUtility(ui, ui.openUtility ? ui.openUtilityName.c_str() : nullptr);
}

// Pages are only moved and keep their dialog size. Each title takes the panel width less two
// margins. Example: a 100-pixel page after the list gets its title at 128 and its body at 148, and
// the next title lands at 256.
void LayOutRollupPages(HostUi& ui) {
    RECT panel;
    GetClientRect(ui.panel, &panel);
    int width = panel.right - 2 * margin;
    MoveWindow(ui.selectButton, margin, margin, width, selectHeight, TRUE);
    int y = 2 * margin + selectHeight;
    MoveWindow(ui.utilityList, margin, y, width, listHeight, TRUE);
    y += listHeight + margin;
    for (const RollupPage& page : ui.pages) {
        MoveWindow(page.title, margin, y, width, titleHeight, TRUE);
        y += titleHeight + 2;
        RECT size;
        GetWindowRect(page.page, &size);
        SetWindowPos(page.page, nullptr, margin, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        y += size.bottom - size.top + margin;
    }
}

// The title comes first so it can be discarded if the dialog fails. A null title shows and stores
// as empty. New pages go to the end of the list, below the existing ones. The last two parameters
// are ignored.
HWND Interface::AddRollupPage(HINSTANCE hInst, const char* dlgTemplate, DLGPROC dlgProc, const char* title,
                              LPARAM param, DWORD, int) {
    HostUi& ui = UiOf(this);
    HWND titleWindow =
        CreateWindowExA(0, "STATIC", title ? title : "", WS_CHILD | WS_VISIBLE | SS_CENTER | SS_SUNKEN, 0, 0,
                        10, 10, ui.panel, nullptr, nullptr, nullptr);
    SendMessageA(titleWindow, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    HWND page = CreateDialogParamA(hInst, dlgTemplate, ui.panel, dlgProc, param);
    if (!page) {
        DestroyWindow(titleWindow);
        return nullptr;
    }
    ui.pages.push_back({page, titleWindow, title ? title : ""});
    LayOutRollupPages(ui);
    return page;
}

// An unknown handle, or a UI that does not exist, leaves everything unchanged.
void Interface::DeleteRollupPage(HWND hRollup) {
    HostUi* ui = ExistingUi(this);
    if (!ui)
        return;
    auto found = std::find_if(ui->pages.begin(), ui->pages.end(),
                              [&](const RollupPage& p) { return p.page == hRollup; });
    if (found == ui->pages.end())
        return;
    // The entry is copied before erase because erase invalidates found. The later pages then move
    // up through the relayout.
    RollupPage page = *found;
    ui->pages.erase(found);
    DestroyWindow(page.page);
    DestroyWindow(page.title);
    LayOutRollupPages(*ui);
}

// Returns 1 when the utility opened. It returns 0 for a null or unknown name, and also when Create
// returns null. In that case the previously open utility has already been closed.
int OpenUtility(Interface* ip, const char* className) {
    HostUi& ui = UiOf(ip);
    ClassDesc* cd = className ? FindPublicUtility(ip, className) : nullptr;
    if (!cd)
        return 0;
    CloseOpenUtility(ip);
    auto* utility = static_cast<UtilityObj*>(cd->Create(FALSE));
    if (!utility)
        return 0;
    // The utility is recorded and the list is marked before BeginEditParams. Pages it adds, or
    // calls it makes back, then see it as open.
    ui.openUtility = utility;
    ui.openUtilityName = className;
    FillUtilityList(ip);
    utility->BeginEditParams(ip, &ui.utilityPanel);
    return 1;
}

void CloseOpenUtility(Interface* ip) {
    HostUi* ui = ExistingUi(ip);
    if (!ui || !ui->openUtility)
        return;
    // Taken first: the utility's EndEditParams may close its page, and the page may call back.
    UtilityObj* utility = ui->openUtility;
    ui->openUtility = nullptr;
    ui->openUtilityName.clear();
    MarkOpenUtility(*ui, nullptr);
    // EndEditParams must run before DeleteThis, because it still uses the utility object.
    utility->EndEditParams(ip, &ui->utilityPanel);
    utility->DeleteThis();
}

const char* OpenUtilityName(Interface* ip) {
    HostUi* ui = ExistingUi(ip);
    // Null when nothing is open. The pointer points into openUtilityName and is valid only until
    // the next open or close.
    return ui && ui->openUtility ? ui->openUtilityName.c_str() : nullptr;
}

int RollupPageCount(Interface* ip) {
    HostUi* ui = ExistingUi(ip);
    return ui ? int(ui->pages.size()) : 0;
}

HWND GetRollupPage(Interface* ip, int i) {
    // When there is no UI, RollupPageCount is 0, so the bounds test fails before ExistingUi is
    // dereferenced. Indexes follow the order the pages were added in.
    return i >= 0 && i < RollupPageCount(ip) ? ExistingUi(ip)->pages[i].page : nullptr;
}

const char* GetRollupPageTitle(Interface* ip, int i) {
    return i >= 0 && i < RollupPageCount(ip) ? ExistingUi(ip)->pages[i].titleText.c_str() : nullptr;
}

// An all-digit string is matched as a control ID, anything else as the exact, case-sensitive
// window text. So "7" finds ID 7, never a label "7". Only direct children of each page are
// searched, page by page, and the first match wins.
HWND FindRollupControl(Interface* ip, const char* labelOrId) {
    HostUi* ui = ExistingUi(ip);
    if (!ui || !labelOrId)
        return nullptr;
    int id = ControlIdOf(labelOrId);
    for (const RollupPage& page : ui->pages) {
        for (HWND child = GetWindow(page.page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
            char text[256] = "";
            GetWindowTextA(child, text, sizeof text);
            if (id >= 0 ? GetDlgCtrlID(child) == id : strcmp(text, labelOrId) == 0)
                return child;
        }
    }
    return nullptr;
}

int PressRollupButton(Interface* ip, const char* labelOrId) {
    HWND control = FindRollupControl(ip, labelOrId);
    // Only the control's own WS_VISIBLE style is tested, not its parents'. A hidden or disabled
    // control returns 0 without sending anything.
    if (!control || !(GetWindowLongPtrA(control, GWL_STYLE) & WS_VISIBLE) || !IsWindowEnabled(control))
        return 0;
    // This is the same synchronous BN_CLICKED a real click sends to the page's dialog procedure.
    // The result is 1 whatever that procedure does.
    SendMessageA(GetParent(control), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), BN_CLICKED),
                 reinterpret_cast<LPARAM>(control));
    return 1;
}
