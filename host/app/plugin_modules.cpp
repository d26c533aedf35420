/*
 * Finds the .dlu files of a folder, loads each as a Windows DLL, and accepts it only when it
 * exports the four Lib entry points, reports the host's API number and describes its classes
 * without null answers. LoadFolder lists and sorts the file names and hands each to Load. Load
 * keeps accepted modules in the modules deque and then calls Register, which adds each class to
 * the interface unless one with the same super class and class ID is found there. Refused files
 * are reported on the errors stream and unloaded again. PrintClassList writes the accepted modules
 * and their classes as quoted, one-line records.
 */
#include "plugin_modules.h"

#include <algorithm>
#include <cctype>

namespace {

// Case-insensitive: "Tools.DLU" matches, and so does a name of exactly four characters such as
// ".dlu".
bool EndsWithDlu(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".dlu";
}

// A backslash is added only when folder does not already end in either separator; an empty folder
// leaves name alone, so the pattern "*" lists the current directory.
std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    char last = folder.back();
    return last == '/' || last == '\\' ? folder + name : folder + "\\" + name;
}

// A quoted text for the class list; null stays unquoted.
std::string Quoted(const char* text) {
    if (!text)
        return "null";
    std::string q = "\"";
    // Quotes and backslashes get a backslash, control bytes below 0x20 become \xNN (a newline
    // becomes \x0A), and every other byte is copied, including those of 0x80 and above, so a
    // record never breaks across lines.
    for (const char* p = text; *p; ++p) {
        unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\') {
            q += '\\';
            q += char(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            q += escaped;
        } else {
            q += char(c);
        }
    }
    return q + "\"";
}

// GetProcAddress gives null for a name the module does not export; the cast goes through void* to
// reach the requested function pointer type.
template <class F> F Export(HMODULE handle, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

} // namespace

bool PluginHost::LoadFolder(const std::string& folder, std::vector<const PluginModule*>& accepted,
                            std::FILE* errors) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(JoinPath(folder, "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        std::fprintf(errors, "qhost: %s: the plug-in folder cannot be read (error %lu)\n", folder.c_str(),
                     GetLastError());
        return false;
    }
    std::vector<std::string> names;
    // The do-while also handles the first entry, which comes from FindFirstFileA; directories are
    // skipped even when their name ends in .dlu.
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && EndsWithDlu(found.cFileName))
            names.push_back(found.cFileName);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    // Sorting makes the load order, and so which module's class wins a class ID clash in Register,
    // independent of the order in which the file system lists names.
    std::sort(names.begin(), names.end());
    // Counted as soon as the folder could be listed, even when it holds no module, so
    // AnyFolderLoaded reports listed folders, not loaded modules.
    ++foldersLoaded;
    for (const std::string& name : names)
        if (const PluginModule* module = Load(folder, name, errors))
            accepted.push_back(module);
    return true;
}

// Pointers into the deque stay valid as later modules are appended, because push_back on a deque
// does not move existing elements.
std::vector<const PluginModule*> PluginHost::Accepted() const {
    std::vector<const PluginModule*> all;
    for (const PluginModule& module : modules)
        all.push_back(&module);
    return all;
}

const PluginModule* PluginHost::Load(const std::string& folder, const std::string& fileName,
                                     std::FILE* errors) {
    const char* name = fileName.c_str();
    // No system dialog for a file that is no module or misses a DLL: the refusal goes to errors.
    UINT errorMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE handle = LoadLibraryA(JoinPath(folder, fileName).c_str());
    DWORD loadError = GetLastError();
    SetErrorMode(errorMode);
    if (!handle) {
        std::fprintf(errors, "qhost: %s: cannot be loaded (error %lu)\n", name, loadError);
        return nullptr;
    }
    // LoadLibraryA returns the same handle for a module already in the process and raises its
    // reference count; such a module comes back as accepted again, without a second registration.
    for (const PluginModule& module : modules)
        if (module.handle == handle) {
            FreeLibrary(handle); // loaded before: keep the one reference
            return &module;
        }
    // Every refusal after a successful load goes through here, so the handle is released on each
    // of those paths.
    auto refuse = [&](const std::string& why) -> const PluginModule* {
        std::fprintf(errors, "qhost: %s: %s; the module is skipped\n", name, why.c_str());
        FreeLibrary(handle);
        return nullptr;
    };

    auto libVersion = Export<LibVersionFn>(handle, "LibVersion");
    auto libDescription = Export<LibDescriptionFn>(handle, "LibDescription");
    auto libNumberClasses = Export<LibNumberClassesFn>(handle, "LibNumberClasses");
    auto libClassDesc = Export<LibClassDescFn>(handle, "LibClassDesc");
    // Every missing entry point is named, not just the first: missing LibDescription and
    // LibClassDesc give "it does not export LibDescription, LibClassDesc".
    std::string missing;
    for (auto [fn, fnName] : {std::pair<bool, const char*>{libVersion != nullptr, "LibVersion"},
                              {libDescription != nullptr, "LibDescription"},
                              {libNumberClasses != nullptr, "LibNumberClasses"},
                              {libClassDesc != nullptr, "LibClassDesc"}})
        if (!fn)
            missing += std::string(missing.empty() ? "" : ", ") + fnName;
    if (!missing.empty())
        return refuse("it does not export " + missing);

    unsigned long version = libVersion();
    // The API number is bits 8 to 15: a version of 0x0001A203 gives 0xA2. It must equal
    // MAX_API_NUM exactly, so both lower and higher numbers are refused.
    unsigned long apiNumber = (version >> 8) & 0xFF;
    if (apiNumber != MAX_API_NUM) {
        char why[160];
        std::snprintf(why, sizeof why,
                      "LibVersion is 0x%08lX, built for API number %lu; this host has API number %d", version,
                      apiNumber, MAX_API_NUM);
        return refuse(why);
    }
    const char* description = libDescription();
    if (!description)
        return refuse("LibDescription gives no text");
    // Zero classes are accepted; a negative count or one above 10000 refuses the module before any
    // descriptor is asked for.
    int count = libNumberClasses();
    if (count < 0 || count > 10000)
        return refuse("LibNumberClasses gives " + std::to_string(count));
    PluginModule module;
    module.fileName = fileName;
    module.description = description;
    module.handle = handle;
    // A single bad descriptor refuses the whole module; nothing has been registered yet, because
    // Register runs only after the loop.
    for (int i = 0; i < count; i++) {
        ClassDesc* cd = libClassDesc(i);
        if (!cd)
            return refuse("LibClassDesc(" + std::to_string(i) + ") gives no class descriptor");
        if (!cd->ClassName())
            return refuse("class " + std::to_string(i) + " has no name");
        module.classes.push_back(cd);
    }
    // The copy is stored first, and Register and the return both use the stored element, so the
    // pointers handed out refer into the deque.
    modules.push_back(module);
    Register(modules.back(), errors);
    return &modules.back();
}

void PluginHost::Register(const PluginModule& module, std::FILE* errors) {
    for (ClassDesc* cd : module.classes) {
        Class_ID id = cd->ClassID();
        // A class whose super class and class ID are already known is reported and skipped, but it
        // stays in module.classes, so PrintClassList still lists it.
        if (ip->FindClass(cd->SuperClassID(), id)) {
            std::fprintf(
                errors,
                "qhost: %s: class %s (0x%lX, 0x%lX) is registered already; this module's one is not used\n",
                module.fileName.c_str(), Quoted(cd->ClassName()).c_str(), (unsigned long)id.PartA(),
                (unsigned long)id.PartB());
            continue;
        }
        ip->RegisterClassDesc(cd);
    }
}

void PrintClassList(const std::vector<const PluginModule*>& modules, std::FILE* out) {
    // Every text goes through Quoted, so a description holding quotes or newlines still yields one
    // line per record.
    for (const PluginModule* module : modules) {
        std::fprintf(out, "module %s description %s classes %d\n", Quoted(module->fileName.c_str()).c_str(),
                     Quoted(module->description.c_str()).c_str(), int(module->classes.size()));
        for (ClassDesc* cd : module->classes) {
            Class_ID id = cd->ClassID();
            std::fprintf(out, "class %s super 0x%lX id (0x%lX, 0x%lX) %s internal %s category %s\n",
                         Quoted(cd->ClassName()).c_str(), (unsigned long)cd->SuperClassID(),
                         (unsigned long)id.PartA(), (unsigned long)id.PartB(),
                         cd->IsPublic() ? "public" : "private", Quoted(cd->InternalName()).c_str(),
                         Quoted(cd->Category()).c_str());
        }
    }
}
