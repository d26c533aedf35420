// One exchange from the export to the end of the wait, and the connection dialog that starts the
// painting application and waits for its message.
#include "utility/connection.h"

#include <cstdio>
#include <cstring>

#include <shellapi.h>

#include "export/export_driver.h"
#include "import/exchange_hold.h"
#include "import/return_import.h"
#include "resources/resource.h"
#include "resources/resource_strings.h"
#include "utility/module_activation.h"
#include "utility/settings.h"

char commandLine[256];
char applicationPath[256];
int launchResult;

namespace {

const char defaultApplication[] = "ORVELIN XL.exe";
const char interruptQuestion[] =
    "Do you really want to interrupt the connection?\nMaterial and UV changes will be lost!\n";
// ShellExecuteA's results from 32 up mean the application started; 33 also stands for "ended otherwise".
constexpr int launchStarted = 32;
constexpr int launchEndedOtherwise = 33;

// Writes the dialog's handle into commandLine and starts the painting application; a failed start
// ends the dialog at once.
void Launch(HWND hDlg) {
    char digits[9];
    snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(reinterpret_cast<UINT_PTR>(hDlg)));
    memcpy(commandLine + COMMAND_LINE_HANDLE_OFFSET, digits, 8);
    HINSTANCE result = ShellExecuteA(nullptr, nullptr, applicationPath, commandLine, nullptr, SW_RESTORE);
    launchResult = static_cast<int>(reinterpret_cast<INT_PTR>(result));
    if (launchResult < launchStarted)
        EndDialog(hDlg, 1);
}

void OnCommand(HWND hDlg, int controlId) {
    if (controlId == IDOK) {
        launchResult = launchEndedOtherwise;
        EndDialog(hDlg, 1);
    } else if (controlId == IDCANCEL) {
        if (MessageBoxA(hDlg, interruptQuestion, EXCHANGE_CAPTION, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            launchResult = launchEndedOtherwise;
            EndDialog(hDlg, WaitCancelled);
        }
    }
}

} // namespace

int FormatCommandLine(const char* exchangePath) {
    if (strlen(exchangePath) > MAX_LAUNCH_PATH_LENGTH)
        return 0;
    snprintf(commandLine, sizeof commandLine, "\"%s00000000%s\"", LAUNCH_TOKEN, exchangePath);
    return 1;
}

int CheckExchangePathLength(UtilityRecord& record, const char* exchangePath) {
    if (strlen(exchangePath) <= MAX_LAUNCH_PATH_LENGTH)
        return 1;
    // The text names the path, then the limit; without the string table, the path alone.
    const char* format = LoadResourceString(IDS_EXCHANGE_PATH_TOO_LONG);
    char text[1100];
    snprintf(text, sizeof text, format ? format : "%s", exchangePath, MAX_LAUNCH_PATH_LENGTH);
    MessageBoxA(record.hostInterface->GetMAXHWnd(), text, EXCHANGE_CAPTION, MB_OK | MB_ICONEXCLAMATION);
    return 0;
}

void RunExchange(UtilityRecord& record, NodeChoice nodes, INode* pickedNode) {
    char exchangePath[1024];
    if (!GetExchangePath(record, exchangePath))
        return;
    // Checked before anything is written: the painting application could not be told the path. A path
    // stored before such folders were refused where they are chosen is refused here.
    if (!CheckExchangePathLength(record, exchangePath))
        return;
    record.holderCounter = 0;
    record.geometryCount = 0;
    if (!ExportScene(record, exchangePath, pickedNode, nodes))
        return;
    // From here on the exchange works on what it holds: the panel may be closed during the wait.
    ExchangeHold hold(record);
    UtilityRecord& exchange = hold.Record();
    int ended = WaitEnded;
    for (;;) {
        FormatCommandLine(exchangePath);
        memcpy(applicationPath, defaultApplication, sizeof defaultApplication);
        ReadSetting(applicationPathValue, applicationPath, sizeof applicationPath);
        launchResult = launchEndedOtherwise;
        ended = ShowWaitDialog(exchange.hostInterface->GetMAXHWnd());
        if (launchResult >= launchStarted)
            break;
        // The launch failed: the user's choice takes effect through the stored "QuillmerePath".
        if (!ChooseApplicationPath(exchange, applicationPath))
            return;
    }
    // The user was told that the changes will be lost: whatever the painting application may have
    // written by then is not applied.
    if (ended == WaitCancelled)
        DeleteExchangeFile(exchangePath);
    else
        ImportReturnFile(exchange, exchangePath);
}

int ShowWaitDialog(HWND owner) {
    ModuleActivation activation;
    const INT_PTR ended = DialogBoxParamA(moduleInstance, MAKEINTRESOURCEA(IDD_QUILLMERE_WAIT), owner,
                                          WaitDialogProc, reinterpret_cast<LPARAM>(owner));
    return ended == WaitCancelled ? WaitCancelled : WaitEnded;
}

INT_PTR CALLBACK WaitDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_SHOWWINDOW:
        // The painting application is started when the dialog is first shown. The dialog is hidden and
        // shown again whenever its owner is minimised and restored; those shows start nothing.
        if (wParam && !GetWindowLongPtrA(hDlg, DWLP_USER)) {
            SetWindowLongPtrA(hDlg, DWLP_USER, 1);
            Launch(hDlg);
        }
        return FALSE;
    case WM_INITDIALOG:
        return TRUE;
    case WM_COMMAND:
        OnCommand(hDlg, LOWORD(wParam));
        return TRUE;
    case EXCHANGE_DONE_MESSAGE:
        launchResult = launchEndedOtherwise;
        SetForegroundWindow(GetParent(hDlg));
        EndDialog(hDlg, 1);
        return FALSE;
    default:
        return FALSE;
    }
}
