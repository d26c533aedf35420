// The stored settings: registry access, the folder browser for the exchange file's folder, the
// open-file dialog for the executable, and discovery through the document association.
#include "utility/settings.h"

#include <cstdio>
#include <cstring>

#include <commdlg.h>
#include <shlobj.h>

#include "resources/resource.h"
#include "resources/resource_strings.h"
#include "utility/module_activation.h"

static const char SETTINGS_KEY[] = "SOFTWARE\\ZENQ\\REZ2AR";
static const char EXCHANGE_PATH_VALUE[] = "DefaultTexturePath";
static const char ASSOCIATION_KEY[] = "ORVELIN Document\\shell\\open\\command";
static const char EXCHANGE_FILE_NAME[] = "\\qmexchange.bin";
static const char FALLBACK_APPLICATION[] = "Quillmere_3D.exe";
static const char APPLICATION_DIALOG_TITLE[] = "Select Quillmere Executable";
static const char APPLICATION_FILTER[] = "Quillmere Executable (*.exe)\0*.exe\0";
constexpr DWORD APPLICATION_DIALOG_FLAGS =
    OFN_NOCHANGEDIR | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST | OFN_NOTESTFILECREATE;
constexpr UINT FOLDER_BROWSER_FLAGS = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT | BIF_NEWDIALOGSTYLE;
constexpr DWORD ASSOCIATION_VALUE_SIZE = 1024;
constexpr DWORD APPLICATION_PATH_SIZE = 256;

// The folder that the folder browser selects when it opens; set only while it is open.
static const char* initialBrowseFolder = nullptr;

// Reads a string value of an open key through a local buffer of size bytes. It is copied into buffer
// (size bytes too) only when the read succeeds and the data holds its terminating zero.
static int ReadTerminatedValue(HKEY key, const char* name, char* buffer, DWORD size) {
    char value[ASSOCIATION_VALUE_SIZE];
    DWORD length = size < sizeof value ? size : sizeof value;
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &length) !=
        ERROR_SUCCESS)
        return 0;
    if (memchr(value, '\0', length) == nullptr)
        return 0;
    memcpy(buffer, value, strlen(value) + 1);
    return 1;
}

int ReadSetting(const char* name, char* buffer, DWORD size) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    int found = ReadTerminatedValue(key, name, buffer, size < SETTING_VALUE_SIZE ? size : SETTING_VALUE_SIZE);
    RegCloseKey(key);
    return found;
}

// Stores text as the REG_SZ value name of the settings key, creating the key when it cannot be
// opened. 1 when stored.
static int StoreSetting(const char* name, const char* text) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SETTINGS_KEY, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, SETTINGS_KEY, 0, const_cast<char*>(""), 0, KEY_ALL_ACCESS,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return 0;
    LONG result = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                                 static_cast<DWORD>(strlen(text) + 1));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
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

// Shows the folder browser with initialFolder selected; the chosen folder's path goes into folder
// (MAX_PATH bytes). 1 when the user chose a file-system folder.
static int BrowseForFolder(UtilityRecord& record, const char* initialFolder, char* folder) {
    BROWSEINFOA browse = {};
    browse.hwndOwner = record.hostInterface->GetMAXHWnd();
    browse.lpszTitle = LoadResourceString(IDS_CHOOSE_TEXTURE_PATH);
    browse.ulFlags = FOLDER_BROWSER_FLAGS;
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

int GetExchangePath(UtilityRecord& record, char* buffer) {
    if (buffer)
        buffer[0] = '\0';
    char value[1024] = "";
    ReadSetting(EXCHANGE_PATH_VALUE, value, sizeof value);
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
    char path[EXCHANGE_PATH_CAPACITY];
    snprintf(path, sizeof path, "%s%s", folder, EXCHANGE_FILE_NAME);
    if (buffer)
        memcpy(buffer, path, strlen(path) + 1);
    return StoreSetting(EXCHANGE_PATH_VALUE, path);
}

int FindApplicationPath(char* buffer) {
    buffer[0] = '\0';
    char command[ASSOCIATION_VALUE_SIZE] = "";
    HKEY key;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, ASSOCIATION_KEY, &key) == ERROR_SUCCESS) {
        ReadTerminatedValue(key, nullptr, command, sizeof command);
        RegCloseKey(key);
    }
    char* path = command[0] == '"' ? command + 1 : command;
    if (char* quote = strchr(path, '"'))
        *quote = '\0';
    // An empty command, or one naming a path too long for the buffer, counts as no association.
    if (!path[0] || strlen(path) >= APPLICATION_PATH_SIZE) {
        memcpy(buffer, FALLBACK_APPLICATION, sizeof FALLBACK_APPLICATION);
        return 0;
    }
    memcpy(buffer, path, strlen(path) + 1);
    return 1;
}

typedef BOOL(WINAPI* GetOpenFileNameFn)(OPENFILENAMEA*);

// GetOpenFileNameA of comdlg32, loaded at first use; null when it cannot be found.
static GetOpenFileNameFn OpenFileDialog() {
    static GetOpenFileNameFn function = [] {
        HMODULE comdlg = LoadLibraryA("comdlg32.dll");
        FARPROC address = comdlg ? GetProcAddress(comdlg, "GetOpenFileNameA") : nullptr;
        return reinterpret_cast<GetOpenFileNameFn>(reinterpret_cast<void*>(address));
    }();
    return function;
}

int ChooseApplicationPath(UtilityRecord& record, char* buffer) {
    char path[APPLICATION_PATH_SIZE];
    FindApplicationPath(path);
    ReadSetting(APPLICATION_PATH_VALUE, path, sizeof path);
    char initialDir[APPLICATION_PATH_SIZE];
    memcpy(initialDir, path, sizeof initialDir);

    GetOpenFileNameFn getOpenFileName = OpenFileDialog();
    if (!getOpenFileName)
        return 0;
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = record.rollupPage;
    dialog.lpstrFilter = APPLICATION_FILTER;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path;
    dialog.nMaxFile = APPLICATION_PATH_SIZE - 1;
    dialog.lpstrInitialDir = initialDir;
    dialog.lpstrTitle = APPLICATION_DIALOG_TITLE;
    dialog.Flags = APPLICATION_DIALOG_FLAGS;
    BOOL chosen;
    {
        ModuleActivation activation;
        chosen = getOpenFileName(&dialog);
    }
    if (!chosen)
        return 0;
    memcpy(buffer, path, strlen(path) + 1);
    return StoreSetting(APPLICATION_PATH_VALUE, path);
}
