// One exchange with the painting application: write the exchange file, start the application with
// the launch parameter, wait in the connection dialog (116) for its message, import what it returned.
#pragma once

#include "utility/utility_record.h"

// Message that the painting application sends to the connection dialog when it is done.
constexpr UINT QUILLMERE_DONE_MESSAGE = 0x8000;
// Offset of the connection dialog's handle digits in commandLine.
constexpr int COMMAND_LINE_HANDLE_OFFSET = 29;
// Longest exchange path that fits commandLine between the quoted token and the closing quote.
constexpr int MAX_LAUNCH_PATH_LENGTH = 217;

// The launch parameter: "\"PLUGIN_MESSAGE_1001377:hWnd:<8 hex digits><exchange path>\"".
extern char commandLine[256];
// The executable to start; also the buffer of the "Set Quillmere 3D Path..." command.
extern char applicationPath[256];
// ShellExecuteA's result for the last launch, or 33 when the dialog ended any other way.
extern int launchResult;

// Runs one exchange: selectedOnly 1 for the selection, 0 for the scene or the picked node.
void RunExchange(UtilityRecord& record, int selectedOnly, INode* pickedNode);

// Fills commandLine for exchangePath with the placeholder handle "00000000". 0 when the path is
// longer than MAX_LAUNCH_PATH_LENGTH (commandLine is then left as it was).
int FormatCommandLine(const char* exchangePath);

// Runs the connection dialog modally, owned by owner; returns when it ends.
void ShowWaitDialog(HWND owner);

INT_PTR CALLBACK WaitDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
