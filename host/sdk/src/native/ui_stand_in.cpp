// The user-interface members of the host for the native build, where there are no windows: the
// main window is whatever handle was set, pick modes are only remembered, rollup pages, buttons
// and hit tests yield nothing.
#include "../host_internal.h"

HWND Interface::GetMAXHWnd() {
    return state->mainWindow;
}
void Interface::SetMAXHWnd(HWND hWnd) {
    state->mainWindow = hWnd;
}

HWND Interface::AddRollupPage(HINSTANCE, const char*, DLGPROC, const char*, LPARAM, DWORD, int) {
    return nullptr;
}
void Interface::DeleteRollupPage(HWND) {}

INode* Interface::PickNode(HWND, IPoint2, PickNodeCallback*) {
    return nullptr;
}

ICustButton* GetICustButton(HWND) {
    return nullptr;
}
void ReleaseICustButton(ICustButton*) {}
IColorManager* GetColorManager() {
    return nullptr;
}
