// The two stored settings, the exchange file's path and the painting application's executable, in
// HKEY_LOCAL_MACHINE\SOFTWARE\ZENQ\REZ2AR, with the dialogs that ask the user for them.
#pragma once

#include "record/utility_record.h"

// Size of a registry read of a stored setting, terminating zero included.
constexpr DWORD settingValueSize = 256;
// Capacity of the buffer that GetExchangePath fills: a folder of up to MAX_PATH - 1 characters
// followed by "\qmexchange.bin", terminating zero included.
constexpr int exchangePathCapacity = 275;
// Registry value of the painting application's executable.
constexpr char applicationPathValue[] = "QuillmerePath";

// Reads the setting value name into buffer (size bytes, at least settingValueSize). A value that
// is missing, longer than 255 characters or not zero-terminated leaves buffer as it was. 1 when read.
int ReadSetting(const char* name, char* buffer, DWORD size);

// The exchange file's path. With a buffer and a stored path, the stored path without asking;
// otherwise the user chooses a folder, and "<folder>\qmexchange.bin" is stored (and copied into
// buffer when given). A path too long for the launch parameter is refused with a message and nothing
// is stored. 1 when a path is known or was chosen and stored, 0 otherwise.
int GetExchangePath(UtilityRecord& record, char* buffer);

// Lets the user choose the painting application's executable (a buffer of 256 characters), proposing
// the stored one, else the one the document association names. 1 when chosen and stored.
int ChooseApplicationPath(UtilityRecord& record, char* buffer);

// The executable named by the open command of "ORVELIN Document" (buffer of 256 characters): 1 when
// the association gave a path, 0 when "Quillmere_3D.exe" was used instead.
int FindApplicationPath(char* buffer);

// Folder browser callback: selects the initial folder and shows the selection's path.
int CALLBACK BrowseFolderCallback(HWND hwnd, UINT message, LPARAM lParam, LPARAM data);
