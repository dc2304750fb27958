// The module file as the engine's module manager sees it: loaded with dlopen,
// InitializeModule looked up by name, the module object driven through
// IModuleInterface and deleted through its virtual destructor, the file
// unloaded again. Nothing here links against the module.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "Modules/ModuleManager.h"
#include "StandIn/CoreStandIn.h"

namespace {

const char* const kModuleFile = VELMORA_ENGINE_MODULE_FILE;

// One load of the module file; unloads it when it goes.
class ModuleFile {
  public:
    ModuleFile() : handle(dlopen(kModuleFile, RTLD_NOW | RTLD_LOCAL)) {}
    ~ModuleFile() { unload(); }
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    bool loaded() const { return handle != nullptr; }
    FInitializeModuleFunctionPtr initializeModule() const {
        return reinterpret_cast<FInitializeModuleFunctionPtr>(dlsym(handle, "InitializeModule"));
    }
    void unload() {
        if (handle != nullptr) {
            dlclose(handle);
            handle = nullptr;
        }
    }

  private:
    void* handle;
};

bool fileIsMapped() {
    void* handle = dlopen(kModuleFile, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

// Names of the dynamic symbols that the file defines, as nm lists them.
std::set<std::string> exportedSymbols() {
    const std::string command = std::string(VELMORA_NM) + " -D --defined-only " + kModuleFile;
    std::set<std::string> names;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return names;
    }
    char line[4096];
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        std::string text(line);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.pop_back();
        }
        const size_t last = text.rfind(' ');
        if (last != std::string::npos) {
            names.insert(text.substr(last + 1));
        }
    }
    pclose(pipe);
    return names;
}

TEST(ModuleFileTest, InitializeModuleIsTheOnlyCLevelExport) {
    const std::set<std::string> names = exportedSymbols();
    ASSERT_FALSE(names.empty());
    std::set<std::string> unmangled;
    for (const std::string& name : names) {
        if (name.compare(0, 2, "_Z") != 0) {
            unmangled.insert(name);
        }
    }
    EXPECT_EQ(unmangled, std::set<std::string>{"InitializeModule"});
    // The purchase API reaches the game's modules as C++ exports.
    EXPECT_EQ(names.count("_ZN7velmora3IAP17getProductDetailsERK7FString"), 1u);
    EXPECT_EQ(names.count("_ZN7velmora10PurchaseVoC1ERKN6json984JsonE"), 1u);
    EXPECT_EQ(names.count("_ZN7velmora17IAPQueuedListenerC1ERNS_11IAPListenerE"), 1u);
}

TEST(ModuleFileTest, LoadingCreatesTheLogCategoryAndUnloadingDestroysIt) {
    ASSERT_FALSE(fileIsMapped());
    EXPECT_FALSE(CoreStandIn::FindCategory(TEXT("VelmoraIAP_Native"), nullptr));
    {
        ModuleFile file;
        ASSERT_TRUE(file.loaded()) << dlerror();
        ELogVerbosity::Type verbosity = ELogVerbosity::NoLogging;
        ASSERT_TRUE(CoreStandIn::FindCategory(TEXT("VelmoraIAP_Native"), &verbosity));
        EXPECT_EQ(verbosity, ELogVerbosity::Log);
        // Compiled in at All: the most verbose setting holds.
        CoreStandIn::SetCategoryVerbosity(TEXT("VelmoraIAP_Native"), ELogVerbosity::VeryVerbose);
        CoreStandIn::FindCategory(TEXT("VelmoraIAP_Native"), &verbosity);
        EXPECT_EQ(verbosity, ELogVerbosity::VeryVerbose);
    }
    EXPECT_FALSE(fileIsMapped());
    EXPECT_FALSE(CoreStandIn::FindCategory(TEXT("VelmoraIAP_Native"), nullptr));
}

TEST(ModuleLifecycleTest, StartupAndShutdownLeaveNoTrace) {
    const int64 blocksBefore = CoreStandIn::LiveAllocationCount();
    CoreStandIn::FScopedLogCapture capture;
    {
        ModuleFile file;
        ASSERT_TRUE(file.loaded()) << dlerror();
        const FInitializeModuleFunctionPtr initializeModule = file.initializeModule();
        ASSERT_NE(initializeModule, nullptr);

        IModuleInterface* module = initializeModule();
        ASSERT_NE(module, nullptr);
        // The module object lives in the engine allocator.
        EXPECT_EQ(CoreStandIn::LiveAllocationCount(), blocksBefore + 1);

        module->StartupModule();
        module->PostLoadCallback();
        EXPECT_TRUE(module->SupportsDynamicReloading());
        EXPECT_TRUE(module->SupportsAutomaticShutdown());
        EXPECT_FALSE(module->IsGameModule());
        module->PreUnloadCallback();
        module->ShutdownModule();
        delete module;

        // Freed there again; nor did anything create the bridge.
        EXPECT_EQ(CoreStandIn::LiveAllocationCount(), blocksBefore);
    }
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(fileIsMapped());
}

}  // namespace
