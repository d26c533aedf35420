// The state of an interface's windows, kept behind Interface::State::ui, and what the UI sources
// share.
#pragma once

#include "../host_internal.h"
#include "host_ui.h"

#include <string>
#include <vector>

// The IUtil handed to the open utility: closing goes back to the host's utilities panel.
class UtilityPanel : public IUtil {
  public:
    explicit UtilityPanel(Interface* host) : ip(host) {}
    void CloseUtility() override { CloseOpenUtility(ip); }

  private:
    Interface* ip;
};

struct RollupPage {
    HWND page;
    HWND title;
    std::string titleText;
};

struct HostUi {
    explicit HostUi(Interface* ip) : utilityPanel(ip) {}
    HWND main = nullptr;
    HWND viewport = nullptr;
    HWND panel = nullptr;
    HWND selectButton = nullptr;
    HWND utilityList = nullptr;
    std::vector<RollupPage> pages;
    UtilityObj* openUtility = nullptr;
    std::string openUtilityName;
    UtilityPanel utilityPanel;
    BOOL oleInitialized = FALSE;
};

// The windows of ip, created on first use.
HostUi& UiOf(Interface* ip);

// Window classes and child control IDs of the host's windows.
constexpr char mainWindowClass[] = "QHostMainWindow";
constexpr char viewportClass[] = "QHostViewport";
constexpr char commandPanelClass[] = "QHostCommandPanel";
constexpr int ID_SELECT_BUTTON = 100;
constexpr int ID_UTILITY_LIST = 101;
// Items of the main window's Edit menu.
constexpr int ID_EDIT_UNDO = 102;
constexpr int ID_EDIT_REDO = 103;

// Registers the "CustButton" class (for any module's dialogs), once.
void RegisterCustButtonClass();
// Window procedures of the viewport and the command panel.
LRESULT CALLBACK ViewportProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CommandPanelProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Renders the scene into the viewport window again, now.
void RedrawViewport(Interface* ip);
// Fills the Utilities list with the public utilities of the class directory.
void FillUtilityList(Interface* ip);
// Lays the rollup pages out below the Utilities list, each under its title.
void LayOutRollupPages(HostUi& ui);
// The interface whose window hWnd (or one of its ancestors) is, or null.
Interface* InterfaceOfWindow(HWND hWnd);
