// The module file as the engine's module manager sees it on Linux: its
// dynamic exports, and the lifecycle checks of module_lifecycle.h (dlopen,
// InitializeModule looked up by name, the module object driven through
// IModuleInterface and deleted through its virtual destructor, the file
// unloaded again). Nothing here links against the module.

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "module_lifecycle.h"

namespace {

const char* const kModuleFile = VELMORA_ENGINE_MODULE_FILE;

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

// Twice: the module may be reloaded while the editor runs.
TEST(ModuleFileTest, EachLoadCreatesTheLogCategoryAndUnloadingDestroysIt) {
    module_lifecycle::expectEachLoadCreatesTheCategoryAndUnloadDestroysIt(2);
}

TEST(ModuleLifecycleTest, StartupAndShutdownLeaveNoTrace) {
    module_lifecycle::expectStartupAndShutdownLeaveNoTrace();
}

}  // namespace
