// The rollup page's dialog procedure: the custom pick button's life and the six commands.
#include "utility/rollup_page.h"

#include "materials/export_lists.h"
#include "resources/resource.h"
#include "utility/connection.h"
#include "utility/pick_mode.h"
#include "utility/quillmere_exchange.h"
#include "utility/settings.h"

namespace {

// Colour identifier of the host's colour manager for a pressed check button.
constexpr int COLOR_ID_ACTIVE_COMMAND = 4;

// Maps a page control to its command; other controls do nothing.
void RunCommand(QuillmereExchange& record, int controlId) {
    switch (controlId) {
    case IDOK: // "Close"
        record.utilityPanel->CloseUtility();
        break;
    case IDC_EXPORT_OBJECT:
        record.hostInterface->SetPickMode(&thePickMode);
        break;
    // Fills the shared applicationPath and the stored setting; RunExchange resets the buffer to
    // the default and the setting before each launch.
    case IDC_SET_APPLICATION_PATH:
        ChooseApplicationPath(record, applicationPath);
        break;
    case IDC_EXPORT_SELECTED:
        RunExchange(record, SelectedNodes, nullptr);
        break;
    case IDC_EXPORT_SCENE:
        RunExchange(record, AllNodes, nullptr);
        break;
    // A null buffer skips the stored path, so the folder browser always opens and the choice is
    // stored.
    case IDC_SET_TEXTURE_PATH:
        GetExchangePath(record, nullptr);
        break;
    default:
        break;
    }
}

} // namespace

INT_PTR CALLBACK RollupDialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM) {
    QuillmereExchange& record = theQuillmereExchange;
    switch (message) {
    case WM_INITDIALOG:
        // Taken here and released at WM_DESTROY; EndEditParams clears the pick mode before
        // destroying the page, so ExitMode still finds the button.
        record.pickButton = GetICustButton(GetDlgItem(hWnd, IDC_EXPORT_OBJECT));
        record.pickButton->SetType(CBT_CHECK);
        record.pickButton->SetHighlightColor(GetColorManager()->GetColor(COLOR_ID_ACTIVE_COMMAND));
        return TRUE;
    case WM_DESTROY:
        ReleaseICustButton(record.pickButton);
        record.pickButton = nullptr;
        // Closing the page also empties the export lists, so each opening starts with none.
        ClearExportLists(record);
        return TRUE;
    case WM_COMMAND:
        RunCommand(record, LOWORD(wParam));
        return TRUE;
    default:
        return FALSE;
    }
}
