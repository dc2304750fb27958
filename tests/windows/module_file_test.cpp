// The module file as the engine's module manager on Windows sees it: the
// lifecycle checks of module_lifecycle.h with LoadLibrary, GetProcAddress and
// FreeLibrary. Nothing here links the module.

#include <gtest/gtest.h>

#include "module_lifecycle.h"

namespace {

// Twice: the module may be reloaded while the editor runs.
TEST(ModuleFileTest, EachLoadCreatesTheLogCategoryAndFreeingDestroysIt) {
    module_lifecycle::expectEachLoadCreatesTheCategoryAndUnloadDestroysIt(2);
}

TEST(ModuleLifecycleTest, StartupAndShutdownLeaveNoTrace) {
    module_lifecycle::expectStartupAndShutdownLeaveNoTrace();
}

}  // namespace
