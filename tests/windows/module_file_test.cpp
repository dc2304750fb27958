// The module file as the engine's module manager on Windows sees it: loaded
// with LoadLibrary, InitializeModule looked up by name with GetProcAddress, the
// module object driven through IModuleInterface and deleted through its
// virtual destructor, the file freed again. Nothing here links the module.

// Windows' TCHAR must be the engine's wchar_t, and the engine's TEXT wins, as
// it does where the engine includes the Windows headers itself.
#define UNICODE
#include <windows.h>
#undef TEXT

#include <gtest/gtest.h>

#include <string>

#include "Modules/ModuleManager.h"
#include "StandIn/CoreStandIn.h"

namespace {

const wchar_t* const kModuleFileName = L"UE4Editor-VelmoraIAP.dll";
const TCHAR* const kCategory = TEXT("VelmoraIAP_Native");

// The module file beside this program, by full path, as the engine names a
// module's file rather than leaving it to the DLL search order.
std::wstring moduleFilePath() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.find_last_of(L"\\/") + 1);
    return path + kModuleFileName;
}

bool fileIsMapped() {
    return GetModuleHandleW(kModuleFileName) != nullptr;
}

// One load of the module file; frees it when it goes.
class ModuleFile {
  public:
    ModuleFile() : handle(LoadLibraryW(moduleFilePath().c_str())), error(GetLastError()) {}
    ~ModuleFile() { unload(); }
    ModuleFile(const ModuleFile&) = delete;
    ModuleFile& operator=(const ModuleFile&) = delete;

    bool loaded() const { return handle != nullptr; }
    // The Windows error code of a failed load.
    DWORD loadError() const { return error; }
    FInitializeModuleFunctionPtr initializeModule() const {
        return reinterpret_cast<FInitializeModuleFunctionPtr>(
            reinterpret_cast<void*>(GetProcAddress(handle, "InitializeModule")));
    }
    void unload() {
        if (handle != nullptr) {
            FreeLibrary(handle);
            handle = nullptr;
        }
    }

  private:
    HMODULE handle;
    DWORD error;
};

TEST(ModuleFileTest, LoadingCreatesTheLogCategoryAndFreeingDestroysIt) {
    ASSERT_FALSE(fileIsMapped());
    EXPECT_FALSE(CoreStandIn::FindCategory(kCategory, nullptr));
    // Twice: the module may be reloaded while the editor runs, and a reload
    // starts its category afresh at the default verbosity.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        {
            ModuleFile file;
            ASSERT_TRUE(file.loaded()) << "LoadLibrary error " << file.loadError();
            ELogVerbosity::Type verbosity = ELogVerbosity::NoLogging;
            ASSERT_TRUE(CoreStandIn::FindCategory(kCategory, &verbosity));
            EXPECT_EQ(verbosity, ELogVerbosity::Log);
            CoreStandIn::SetCategoryVerbosity(kCategory, ELogVerbosity::Error);
        }
        EXPECT_FALSE(fileIsMapped());
        EXPECT_FALSE(CoreStandIn::FindCategory(kCategory, nullptr));
    }
}

TEST(ModuleLifecycleTest, StartupAndShutdownLeaveNoTrace) {
    const int64 blocksBefore = CoreStandIn::LiveAllocationCount();
    CoreStandIn::FScopedLogCapture capture;
    {
        ModuleFile file;
        ASSERT_TRUE(file.loaded()) << "LoadLibrary error " << file.loadError();
        const FInitializeModuleFunctionPtr initializeModule = file.initializeModule();
        ASSERT_NE(initializeModule, nullptr);

        IModuleInterface* module = initializeModule();
        ASSERT_NE(module, nullptr);
        // Allocated in Core's allocator, across the DLL boundary.
        EXPECT_EQ(CoreStandIn::LiveAllocationCount(), blocksBefore + 1);

        module->StartupModule();
        module->PostLoadCallback();
        EXPECT_TRUE(module->SupportsDynamicReloading());
        EXPECT_TRUE(module->SupportsAutomaticShutdown());
        EXPECT_FALSE(module->IsGameModule());
        module->PreUnloadCallback();
        module->ShutdownModule();
        delete module;

        EXPECT_EQ(CoreStandIn::LiveAllocationCount(), blocksBefore);
    }
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(fileIsMapped());
}

}  // namespace
