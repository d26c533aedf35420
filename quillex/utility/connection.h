// One exchange with the painting application: write the exchange file, start the application with
// the launch parameter, wait in the connection dialog (IDD_QUILLMERE_WAIT) for its message, import what
// it returned.
#pragma once

#include "exchange/exchange_contract.h"
#include "materials/export_lists.h"

// Offset of the connection dialog's handle digits in commandLine: after the opening quote and the token.
constexpr int COMMAND_LINE_HANDLE_OFFSET = 1 + LAUNCH_TOKEN_LENGTH;
// Longest exchange path that fits commandLine between the quoted token and the closing quote (217).
constexpr int MAX_LAUNCH_PATH_LENGTH = 256 - COMMAND_LINE_HANDLE_OFFSET - LAUNCH_WINDOW_DIGITS - 2;

// The launch parameter: "\"<LAUNCH_TOKEN><8 hex digits><exchange path>\"".
extern char commandLine[256];
// The executable to start; also the buffer of the "Set Quillmere 3D Path..." command.
extern char applicationPath[256];
// ShellExecuteA's result for the last launch, or 33 when the dialog ended any other way.
extern int launchResult;

// Runs one exchange: of the picked node when there is one ("Export Object", with AllNodes), otherwise
// of the nodes of the choice ("Export Scene", "Export Selected").
void RunExchange(UtilityRecord& record, NodeChoice nodes, INode* pickedNode);

// 1 when exchangePath fits the launch parameter; otherwise tells the user, with the limit and how to
// choose another folder, and returns 0.
int CheckExchangePathLength(UtilityRecord& record, const char* exchangePath);

// Fills commandLine for exchangePath with the placeholder handle "00000000". 0 when the path is
// longer than MAX_LAUNCH_PATH_LENGTH (commandLine is then left as it was).
int FormatCommandLine(const char* exchangePath);

// How the connection dialog ended: the user confirmed Cancel, or any other way (the painting
// application's message, a failed launch, the hidden OK command).
enum WaitEnd { WaitCancelled = 0, WaitEnded = 1 };

// Runs the connection dialog modally, owned by owner; returns how it ended when it ends.
int ShowWaitDialog(HWND owner);

INT_PTR CALLBACK WaitDialogProc(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
