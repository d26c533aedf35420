/*
 * Writes, reads and deletes the plug-in's settings under HKEY_LOCAL_MACHINE and one
 * file-association command under HKEY_CLASSES_ROOT. Every write goes through SetValue, which
 * creates the key when needed. CleanRegistry deletes both settings and the whole association tree
 * on construction and again on destruction.
 */
#include "windows/registry_values.h"

#include <stdexcept>
#include <vector>

namespace {

const char settingsKey[] = "SOFTWARE\\ZENQ\\REZ2AR";
const char associationRoot[] = "ORVELIN Document";
const char associationKey[] = "ORVELIN Document\\shell\\open\\command";

HKEY CreateKey(HKEY root, const char* path) {
    HKEY key;
    // RegCreateKeyExA also opens a key that already exists, so repeated writes use the same path.
    // Any failure throws with the key's path.
    if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        throw std::runtime_error(std::string("cannot create the registry key ") + path);
    return key;
}

void SetValue(HKEY root, const char* path, const char* name, const std::string& bytes, DWORD type) {
    HKEY key = CreateKey(root, path);
    LONG result = RegSetValueExA(key, name, 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                                 static_cast<DWORD>(bytes.size()));
    // The key is closed before the result is checked, so a throw does not leave it open.
    RegCloseKey(key);
    if (result != ERROR_SUCCESS)
        throw std::runtime_error(std::string("cannot set the registry value ") + (name ? name : "(default)"));
}

void ClearAll() {
    HKEY key;
    // A missing key means there is nothing to delete. Only the two values are removed, the key
    // itself stays, and the results of the deletes are not checked.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
        RegDeleteValueA(key, "DefaultTexturePath");
        RegDeleteValueA(key, "QuillmerePath");
        RegCloseKey(key);
    }
    // Removes the association key with shell\open\command below it. The result is ignored, so a
    // missing tree is not an error.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, associationRoot);
}

} // namespace

void SetSetting(const std::string& name, const std::string& value) {
    // Copying size() + 1 bytes from c_str() stores the terminating zero with the REG_SZ value:
    // "ab" becomes three bytes.
    SetValue(HKEY_LOCAL_MACHINE, settingsKey, name.c_str(), std::string(value.c_str(), value.size() + 1),
             REG_SZ);
}

void SetSettingBytes(const std::string& name, const std::string& bytes, DWORD type) {
    SetValue(HKEY_LOCAL_MACHINE, settingsKey, name.c_str(), bytes, type);
}

std::optional<std::string> ReadSettingValue(const std::string& name) {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, settingsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    DWORD size = 0;
    std::optional<std::string> value;
    // The first query passes no buffer and only learns the size. The second reads into size + 1
    // zeroed bytes, so a value stored without a terminating zero still ends in one, and "ab\0cd"
    // yields "ab".
    if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
        std::vector<char> data(size + 1, '\0');
        if (RegQueryValueExA(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()),
                             &size) == ERROR_SUCCESS)
            value = std::string(data.data());
    }
    RegCloseKey(key);
    // A missing value or a failed read gives nullopt, the same as a missing key.
    return value;
}

void SetAssociationCommand(const std::string& command) {
    // A null name writes the key's default value, which is the command itself.
    SetValue(HKEY_CLASSES_ROOT, associationKey, nullptr, std::string(command.c_str(), command.size() + 1),
             REG_SZ);
}

CleanRegistry::CleanRegistry() {
    ClearAll();
}

CleanRegistry::~CleanRegistry() {
    ClearAll();
}
