/*
 * Loads the plug-in module once from the program's folder and registers its classes with each
 * ExchangeHost's Interface. The host then builds scene nodes, runs actions while a DialogWatcher
 * answers dialogs, and counts UV modifiers. PainterScript passes the painter's settings to child
 * programs through environment variables and reads its log back. The free functions give the
 * program folder, recreate a work folder and check for a path.
 */
#include "windows/exchange_host.h"

#include <filesystem>
#include <fstream>
#include <thread>

#include "quillex/modifier/uvw_modifier.h"

namespace {

typedef int (*LibNumberClassesFn)();
typedef ClassDesc* (*LibClassDescFn)(int);

// The function-local static loads the module on the first call only and never frees it. Later
// hosts reuse the handle, and a failed load stays null for every later call.
HMODULE PluginModule() {
    static HMODULE module = LoadLibraryA((ProgramFolder() + "\\quillex.dlu").c_str());
    return module;
}

} // namespace

std::string ProgramFolder() {
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // When the path is truncated, GetModuleFileNameA returns the buffer size. That length leaves
    // program empty, find_last_of gives npos, and the result is empty.
    std::string program(path, length < sizeof path ? length : 0);
    return program.substr(0, program.find_last_of('\\'));
}

std::string FreshFolder(const std::string& name) {
    std::filesystem::path folder = std::filesystem::path("C:\\quillex-tests") / name;
    // Deletes whatever an earlier run left there, so each test starts from an empty folder.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

bool PathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

ExchangeHost::ExchangeHost() {
    HMODULE module = PluginModule();
    if (!module)
        throw std::runtime_error("cannot load quillex.dlu from " + ProgramFolder());
    auto count = reinterpret_cast<LibNumberClassesFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "LibNumberClasses")));
    auto describe =
        reinterpret_cast<LibClassDescFn>(reinterpret_cast<void*>(GetProcAddress(module, "LibClassDesc")));
    // count() is called again on every pass. Each index below it gives one class descriptor to
    // register.
    for (int i = 0; i < count(); ++i)
        ip.RegisterClassDesc(describe(i));
}

ExchangeHost::~ExchangeHost() {
    CloseOpenUtility(&ip);
    ip.ResetScene();
}

INode* ExchangeHost::AddNode(const char* name, Object* object) {
    INode* node = new INode(name);
    node->SetObjectRef(object);
    ip.GetRootNode()->AttachChild(node);
    return node;
}

INode* ExchangeHost::AddBox(const char* name) {
    // Side by side along x, so that each shows in the viewport and a click can hit it.
    Matrix3 tm;
    // Each box sits 20 units further along x than the root's existing children. With two children
    // already there, the new box is at x = 40.
    tm.SetTrans(Point3(20.0f * ip.GetRootNode()->NumberOfChildren(), 0.0f, 0.0f));
    INode* node = AddNode(name, NewBoxObject(10, 10, 10));
    node->SetNodeTM(0, tm);
    return node;
}

Outcome ExchangeHost::Drive(std::vector<DialogStep> steps, const std::function<int()>& action,
                            std::chrono::milliseconds limit) {
    // The watcher exists before action is called and is finished only after it returns, so its
    // report covers the whole action.
    DialogWatcher watcher(std::move(steps), limit);
    Outcome outcome;
    outcome.result = action();
    outcome.failures = watcher.Finish();
    outcome.seen = watcher.Seen();
    return outcome;
}

int ExchangeHost::ReturnedModifiers(INode* node) {
    Object* object = node->GetObjectRef();
    // Only a derived object carries a modifier stack. A node with no object, or with a plain
    // object, counts 0.
    if (!object || object->SuperClassID() != GEN_DERIVOB_CLASS_ID)
        return 0;
    auto* derived = static_cast<IDerivedObject*>(object);
    int count = 0;
    for (int i = 0; i < derived->NumModifiers(); ++i)
        count += derived->GetModifier(i)->ClassID() == UVW_MODIFIER_CLASS_ID;
    return count;
}

PainterScript::PainterScript(const std::string& folder, const std::string& mode, int delayMs)
    : logPath(folder + "\\painter.log") {
    // Set in this process's environment, so programs started afterwards inherit them. The
    // destructor's null values delete them again.
    SetEnvironmentVariableA("QMPAINT_MODE", mode.c_str());
    SetEnvironmentVariableA("QMPAINT_DELAY_MS", std::to_string(delayMs).c_str());
    SetEnvironmentVariableA("QMPAINT_LOG", logPath.c_str());
}

PainterScript::~PainterScript() {
    SetEnvironmentVariableA("QMPAINT_MODE", nullptr);
    SetEnvironmentVariableA("QMPAINT_DELAY_MS", nullptr);
    SetEnvironmentVariableA("QMPAINT_LOG", nullptr);
}

std::vector<std::string> PainterScript::Lines(const std::string& prefix, size_t atLeast) const {
    std::vector<std::string> lines;
    // Polls up to 50 times, 100 ms apart (about five seconds), rereading the whole log each time
    // because the painter may still be appending. With atLeast 0, the first read is enough.
    for (int attempt = 0; attempt < 50; ++attempt) {
        lines.clear();
        std::ifstream log(logPath);
        for (std::string line; std::getline(log, line);)
            if (line.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(line.substr(prefix.size()));
        if (lines.size() >= atLeast)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // After the last attempt, the lines found are returned even when there are fewer than atLeast.
    return lines;
}
