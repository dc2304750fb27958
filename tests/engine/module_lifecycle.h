#pragma once

// The module file as the engine's module manager handles it, on Linux
// (dlopen, dlsym) and on Windows (LoadLibrary, GetProcAddress), and the
// lifecycle checks that both module tests run against it. Nothing here links
// the module.

#include <string>

#include "Modules/ModuleManager.h"

namespace module_lifecycle {

// One load of the module file; unloads it when it goes.
class ModuleFile {
  public:
    ModuleFile();
    ~ModuleFile();
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    bool loaded() const { return handle != nullptr; }
    // Why a load failed, in the platform's words.
    const std::string& loadError() const { return error; }
    FInitializeModuleFunctionPtr initializeModule() const;
    void unload();

  private:
    void* handle;
    std::string error;
};

// Whether the module file is mapped into the process.
bool fileIsMapped();

// Each of `loads` loads creates the module's log category at its default
// verbosity Log, which holds the most verbose setting (compiled in at All);
// each unload destroys it, so the next load starts afresh.
void expectEachLoadCreatesTheCategoryAndUnloadDestroysIt(int loads);

// InitializeModule creates the module object in the engine allocator; start-up,
// the module manager's queries and shut-down log nothing and create nothing
// (not the bridge); deleting the object frees its block; unloading unmaps the
// file.
void expectStartupAndShutdownLeaveNoTrace();

}  // namespace module_lifecycle
