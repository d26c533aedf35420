// The stored settings: registry access, the folder browser for the exchange file's folder, the
// open-file dialog for the executable, and discovery through the document association.
#include "utility/settings.h"

#include <cstdio>
#include <cstring>

#include <commdlg.h>
#include <shlobj.h>

#include "resources/resource.h"
#include "resources/resource_strings.h"
#include "utility/connection.h"
#include "utility/module_activation.h"

namespace {

const char settingsKey[] = "SOFTWARE\\ZENQ\\REZ2AR";
const char exchangePathValue[] = "DefaultTexturePath";
const char associationKey[] = "ORVELIN Document\\shell\\open\\command";
const char exchangeFileName[] = "\\qmexchange.bin";
const char fallbackApplication[] = "Quillmere_3D.exe";
const char applicationDialogTitle[] = "Select Quillmere Executable";
const char applicationFilter[] = "Quillmere Executable (*.exe)\0*.exe\0";
constexpr DWORD applicationDialogFlags =
    OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE;
constexpr UINT folderBrowserFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
constexpr DWORD associationValueSize = 1024;
constexpr DWORD applicationPathSize = 256;

// The folder that the folder browser selects when it opens; set only while it is open.
const char* initialBrowseFolder = nullptr;

// Reads a string value of an open key through a local buffer of size bytes. It is copied into buffer
// (size bytes too) only when the read succeeds and the data holds its terminating zero.
int ReadTerminatedValue(HKEY key, const char* name, char* buffer, DWORD size) {
    char value[associationValueSize];
    DWORD length = size < sizeof value ? size : sizeof value;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &length) !=
        ERROR_SUCCESS)
        return 0;
    if (memchr(value, '\0', length) == nullptr)
        return 0;
    memcpy(buffer, value, strlen(value) + 1);
    return 1;
}

// Stores text as the REG_SZ value name of the settings key, creating the key when it cannot be
// opened. 1 when stored.
int StoreSetting(const char* name, const char* text) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, settingsKey, 0, const_cast<char*>(""), 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS)
        return 0;
    LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

// Shows the folder browser with initialFolder selected; the chosen folder's path goes into folder
// (MAX_PATH bytes). 1 when the user chose a file-system folder.
int BrowseForFolder(UtilityRecord& record, const char* initialFolder, char* folder) {
    BROWSEINFOA browse = {};
    browse.hwndOwner = record.hostInterface->GetMAXHWnd();
    browse.lpszTitle = LoadResourceString(IDS_CHOOSE_TEXTURE_PATH);
    browse.ulFlags = folderBrowserFlags;
    browse.lpfn = BrowseFolderCallback;
    PIDLIST_ABSOLUTE item;
    {
        ModuleActivation activation;
        initialBrowseFolder = initialFolder;
        item = SHBrowseForFolderA(&browse);
        initialBrowseFolder = nullptr;
    }
    if (!item)
        return 0;
    BOOL converted = SHGetPathFromIDListA(item, folder);
    CoTaskMemFree(item);
    folder[MAX_PATH - 1] = '\0';
    return converted;
}

typedef BOOL(WINAPI* GetOpenFileNameFn)(OPENFILENAMEA*);

// GetOpenFileNameA of comdlg32, loaded at first use; null when it cannot be found.
GetOpenFileNameFn OpenFileDialog() {
    static GetOpenFileNameFn function = [] {
        HMODULE comdlg = LoadLibraryA("comdlg32.dll");
        FARPROC address = comdlg ? GetProcAddress(comdlg, "GetOpenFileNameA") : nullptr;
        return reinterpret_cast<GetOpenFileNameFn>(reinterpret_cast<void*>(address));
    }();
    return function;
}

} // namespace

int ReadSetting(const char* name, char* buffer, DWORD size) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    int found = ReadTerminatedValue(key, name, buffer, size < settingValueSize ? size : settingValueSize);
    RegCloseKey(key);
    return found;
}

int CALLBACK BrowseFolderCallback(HWND hwnd, UINT message, LPARAM lParam, LPARAM) {
    if (message == BFFM_INITIALIZED) {
        if (initialBrowseFolder)
            SendMessageA(hwnd, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(initialBrowseFolder));
    } else if (message == BFFM_SELCHANGED) {
        char path[MAX_PATH];
        if (SHGetPathFromIDListA(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
            SendMessageA(hwnd, BFFM_SETSTATUSTEXTA, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

int GetExchangePath(UtilityRecord& record, char* buffer) {
    if (buffer)
        buffer[0] = '\0';
    char value[1024] = "";
    ReadSetting(exchangePathValue, value, sizeof value);
    if (buffer && value[0]) {
        memcpy(buffer, value, strlen(value) + 1);
        return 1;
    }
    if (char* lastBackslash = strrchr(value, '\\'))
        *lastBackslash = '\0';
    if (!value[0])
        snprintf(value, sizeof value, "%s", record.hostInterface->GetDir(0, TRUE));

    char folder[MAX_PATH];
    if (!BrowseForFolder(record, value, folder))
        return 0;
    char path[exchangePathCapacity];
    snprintf(path, sizeof path, "%s%s", folder, exchangeFileName);
    // A path that the painting application cannot be told would be refused at every exchange.
    if (!CheckExchangePathLength(record, path))
        return 0;
    if (buffer)
        memcpy(buffer, path, strlen(path) + 1);
    return StoreSetting(exchangePathValue, path);
}

int FindApplicationPath(char* buffer) {
    buffer[0] = '\0';
    char command[associationValueSize] = "";
    HKEY key;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, associationKey, &key) == ERROR_SUCCESS) {
        ReadTerminatedValue(key, nullptr, command, sizeof command);
        RegCloseKey(key);
    }
    char* path = command[0] == '"' ? command + 1 : command;
    if (char* quote = strchr(path, '"'))
        *quote = '\0';
    // An empty command, or one naming a path too long for the buffer, counts as no association.
    if (!path[0] || strlen(path) >= applicationPathSize) {
        memcpy(buffer, fallbackApplication, sizeof fallbackApplication);
        return 0;
    }
    memcpy(buffer, path, strlen(path) + 1);
    return 1;
}

int ChooseApplicationPath(UtilityRecord& record, char* buffer) {
    char path[applicationPathSize];
    FindApplicationPath(path);
    ReadSetting(applicationPathValue, path, sizeof path);
    char initialDir[applicationPathSize];
    memcpy(initialDir, path, sizeof initialDir);

    GetOpenFileNameFn getOpenFileName = OpenFileDialog();
    if (!getOpenFileName)
        return 0;
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = record.rollupPage;
    dialog.lpstrFilter = applicationFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = applicationPathSize - 1;
    dialog.lpstrInitialDir = initialDir;
    dialog.lpstrTitle = applicationDialogTitle;
    dialog.Flags = applicationDialogFlags;
    BOOL chosen;
    {
        ModuleActivation activation;
        chosen = getOpenFileName(&dialog);
    }
    if (!chosen)
        return 0;
    memcpy(buffer, path, strlen(path) + 1);
    return StoreSetting(applicationPathValue, path);
}
