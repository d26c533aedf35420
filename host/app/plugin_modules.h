// Plug-in modules: loading the *.dlu files of a folder through their exported entry points, and the
// class directory that their class descriptors join.
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "max.h"

// A module that the host accepted: every class it offers answered well.
struct PluginModule {
    std::string fileName;
    std::string description;
    HMODULE handle = nullptr;
    std::vector<ClassDesc*> classes;
};

class PluginHost {
  public:
    explicit PluginHost(Interface* ip) : ip(ip) {}

    // Loads every *.dlu module of folder, in file name order, and registers the classes of the modules
    // it accepts. A module that cannot be loaded or answers badly is reported on errors by name and
    // skipped. `accepted` receives the folder's accepted modules (also those loaded before). False
    // when the folder cannot be listed.
    bool LoadFolder(const std::string& folder, std::vector<const PluginModule*>& accepted, std::FILE* errors);
    bool AnyFolderLoaded() const { return foldersLoaded > 0; }
    // Every accepted module, in loading order.
    std::vector<const PluginModule*> Accepted() const;

  private:
    // The accepted module, or null after reporting why the file was refused.
    const PluginModule* Load(const std::string& folder, const std::string& fileName, std::FILE* errors);
    void Register(const PluginModule& module, std::FILE* errors);

    Interface* ip;
    std::deque<PluginModule> modules; // stable addresses
    int foldersLoaded = 0;
};

// One line per module (file name, description, number of classes) and one per class (name, super
// class, class ID, public or private, internal name, category).
void PrintClassList(const std::vector<const PluginModule*>& modules, std::FILE* out);
