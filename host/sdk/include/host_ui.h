// The host application's windows (Windows build): the main window with a viewport and the command
// panel (a "Select" command, the Utilities list and the rollup pages), and the operations that
// tests and scripted runs drive them with. They act as a user's clicks would: through the same
// window messages and host calls.
//
// The windows of an interface are created on first use on the calling thread, which must be the
// thread that runs their messages. They are destroyed with the interface; a utility still open
// then is closed first, so modules are unloaded only after their interface is gone.
#pragma once

#include "max.h"

// Shows (or hides) the main window of ip, creating the windows if needed. Returns it.
HOSTCORE_API HWND ShowHostWindow(Interface* ip, BOOL show);

// The main window's Edit menu: chooses "Undo" or "Redo" (item), as a user does, when the menu offers it;
// the item then takes back (or makes again) the newest step of the host's undo (hold.h). The items are
// named after that step, and greyed when there is none. 1 when the item was chosen, 0 when it is greyed
// or there is no such item.
HOSTCORE_API int ChooseEditMenuItem(Interface* ip, const char* item);

// Utilities panel: opens the public utility whose class name is className, as choosing it in the
// list does (the descriptor's Create, then BeginEditParams); a utility open before is closed
// first. 1 when opened, 0 when no public utility has that name.
HOSTCORE_API int OpenUtility(Interface* ip, const char* className);
// Closes the open utility (EndEditParams, then DeleteThis), if any.
HOSTCORE_API void CloseOpenUtility(Interface* ip);
// The class name of the open utility, or null.
HOSTCORE_API const char* OpenUtilityName(Interface* ip);

// Rollup pages in the command panel, in the order they were added.
HOSTCORE_API int RollupPageCount(Interface* ip);
HOSTCORE_API HWND GetRollupPage(Interface* ip, int i);
// The title shown above page i, or null.
HOSTCORE_API const char* GetRollupPageTitle(Interface* ip, int i);
// A control of a rollup page, by its label or by its control ID written in decimal; null when no
// page has one.
HOSTCORE_API HWND FindRollupControl(Interface* ip, const char* labelOrId);
// Clicks that control: its page receives the button's WM_COMMAND notification, and whatever it
// starts runs to its end before this returns. 1 when clicked, 0 when there is no such visible and
// enabled control.
HOSTCORE_API int PressRollupButton(Interface* ip, const char* labelOrId);

// Viewport: a left click on the named node. Under a pick mode this is the host's hit test (the
// mode's HitTest, which asks PickNode under the mode's filter), then the mode's Pick, and the mode
// ends when Pick returns TRUE; otherwise it selects that node alone. 1 when the click hit.
HOSTCORE_API int ClickNode(Interface* ip, const char* name);
// A right click in the viewport: under a pick mode its RightClick, which ends the mode when it
// returns TRUE. 1 when a pick mode received it.
HOSTCORE_API int RightClickViewport(Interface* ip);
// The point of the viewport window where the named node is shown; FALSE when not shown.
HOSTCORE_API BOOL NodeScreenPoint(Interface* ip, const char* name, IPoint2& point);
// Selects exactly the named nodes (count names); 1 when every name was found.
HOSTCORE_API int SelectNodes(Interface* ip, const char* const* names, int count);
// The host's "Select" command mode, as its button starts it: ends any pick mode.
HOSTCORE_API void StartSelectMode(Interface* ip);
