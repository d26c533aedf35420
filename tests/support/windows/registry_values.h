// The registry values that the plug-in reads and writes, for tests: set, read and delete them. Under
// Wine they live in the build's prefix, shared by every test, so a test clears them before and after
// itself with a CleanRegistry.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

// HKEY_LOCAL_MACHINE\SOFTWARE\ZENQ\REZ2AR, values "DefaultTexturePath" and "QuillmerePath".
void SetSetting(const std::string& name, const std::string& value);
// Stores exactly these bytes with this type: for values without a terminating zero.
void SetSettingBytes(const std::string& name, const std::string& bytes, DWORD type);
// The value as stored (up to its first zero), or nothing when it does not exist.
std::optional<std::string> ReadSettingValue(const std::string& name);

// The default value of HKEY_CLASSES_ROOT\ORVELIN Document\shell\open\command.
void SetAssociationCommand(const std::string& command);

// Removes the plug-in's two settings and the "ORVELIN Document" association when constructed and
// again when destroyed.
class CleanRegistry {
  public:
    CleanRegistry();
    ~CleanRegistry();
    CleanRegistry(const CleanRegistry&) = delete;
    CleanRegistry& operator=(const CleanRegistry&) = delete;
};
