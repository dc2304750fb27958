// Windows' headers come first: their TCHAR must be the engine's wchar_t, and
// the engine's TEXT wins, as it does where the engine includes them itself.
#ifdef _WIN32
#define UNICODE
#include <windows.h>
#undef TEXT
#else
#include <dlfcn.h>
#endif

#include "module_lifecycle.h"

#include <gtest/gtest.h>

#include "StandIn/CoreStandIn.h"

namespace module_lifecycle {

namespace {

const TCHAR* const kCategory = TEXT("VelmoraIAP_Native");

#ifdef _WIN32
const wchar_t* const kModuleFileName = L"UE4Editor-VelmoraIAP.dll";

// The module file beside this program, by full path, as the engine names a
// module's file rather than leaving it to the DLL search order.
std::wstring moduleFilePath() {
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.erase(path.find_last_of(L"\\/") + 1);
    return path + kModuleFileName;
}
#else
const char* const kModuleFile = VELMORA_ENGINE_MODULE_FILE;
#endif

}  // namespace

#ifdef _WIN32
ModuleFile::ModuleFile() : handle(LoadLibraryW(moduleFilePath().c_str())) {
    if (handle == nullptr) {
        error = "LoadLibrary error " + std::to_string(GetLastError());
    }
}

FInitializeModuleFunctionPtr ModuleFile::initializeModule() const {
    return reinterpret_cast<FInitializeModuleFunctionPtr>(
        reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle), "InitializeModule")));
}

// Clearing the handle makes a second call do nothing, so the destructor can follow an explicit
// unload without releasing the library twice.
void ModuleFile::unload() {
    if (handle != nullptr) {
        FreeLibrary(static_cast<HMODULE>(handle));
        handle = nullptr;
    }
}

bool fileIsMapped() {
    // GetModuleHandleW takes no reference, so there is nothing to release here.
    return GetModuleHandleW(kModuleFileName) != nullptr;
}
#else
ModuleFile::ModuleFile() : handle(dlopen(kModuleFile, RTLD_NOW | RTLD_LOCAL)) {
    if (handle == nullptr) {
        error = dlerror();
    }
}

FInitializeModuleFunctionPtr ModuleFile::initializeModule() const {
    return reinterpret_cast<FInitializeModuleFunctionPtr>(dlsym(handle, "InitializeModule"));
}

void ModuleFile::unload() {
    if (handle != nullptr) {
        dlclose(handle);
        handle = nullptr;
    }
}

bool fileIsMapped() {
    // RTLD_NOLOAD finds the library only if it is already resident, but still takes a reference.
    // Without the dlclose below, this query would itself keep the file mapped.
    void* handle = dlopen(kModuleFile, RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}
#endif

ModuleFile::~ModuleFile() {
    unload();
}

void expectEachLoadCreatesTheCategoryAndUnloadDestroysIt(int loads) {
    // Loading a library that is already mapped only adds a reference and does not construct its
    // static objects again, so the loop would prove nothing.
    ASSERT_FALSE(fileIsMapped());
    EXPECT_FALSE(CoreStandIn::FindCategory(kCategory, nullptr));
    for (int load = 0; load < loads; ++load) {
        SCOPED_TRACE(load);
        {
            ModuleFile file;
            ASSERT_TRUE(file.loaded()) << file.loadError();
            ELogVerbosity::Type verbosity = ELogVerbosity::NoLogging;
            ASSERT_TRUE(CoreStandIn::FindCategory(kCategory, &verbosity));
            EXPECT_EQ(verbosity, ELogVerbosity::Log);
            // The changed value exposes a category that outlives its unload: the next pass would
            // read VeryVerbose where it expects Log.
            CoreStandIn::SetCategoryVerbosity(kCategory, ELogVerbosity::VeryVerbose);
            CoreStandIn::FindCategory(kCategory, &verbosity);
            EXPECT_EQ(verbosity, ELogVerbosity::VeryVerbose);
        }
        EXPECT_FALSE(fileIsMapped());
        EXPECT_FALSE(CoreStandIn::FindCategory(kCategory, nullptr));
    }
}

void expectStartupAndShutdownLeaveNoTrace() {
    const int64 blocksBefore = CoreStandIn::LiveAllocationCount();
    CoreStandIn::FScopedLogCapture capture;
    {
        ModuleFile file;
        ASSERT_TRUE(file.loaded()) << file.loadError();
        const FInitializeModuleFunctionPtr initializeModule = file.initializeModule();
        ASSERT_NE(initializeModule, nullptr);

        IModuleInterface* module = initializeModule();
        ASSERT_NE(module, nullptr);
        // The module object lives in the engine allocator, across the
        // module file's boundary.
        EXPECT_EQ(CoreStandIn::LiveAllocationCount(), blocksBefore + 1);

        module->StartupModule();
        module->PostLoadCallback();
        EXPECT_TRUE(module->SupportsDynamicReloading());
        EXPECT_TRUE(module->SupportsAutomaticShutdown());
        EXPECT_FALSE(module->IsGameModule());
        module->PreUnloadCallback();
        module->ShutdownModule();
        // Must come before the scope closes, because the object's virtual functions, its
        // destructor included, are code in the module file.
        delete module;

        // Freed there again; nor did anything create the bridge.
        EXPECT_EQ(CoreStandIn::LiveAllocationCount(), blocksBefore);
    }
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FALSE(fileIsMapped());
}

}  // namespace module_lifecycle
