#pragma once

#include "CoreTypes.h"
#include "Modules/ModuleInterface.h"

// The export the module manager looks up by name in a module file.
typedef IModuleInterface* (*FInitializeModuleFunctionPtr)();

// Defines the module file's InitializeModule export, which creates the module
// object. ModuleName is the module's name as in its Build.cs.
#define IMPLEMENT_MODULE(ModuleImplClass, ModuleName)           \
    extern "C" DLLEXPORT IModuleInterface* InitializeModule() { \
        return new ModuleImplClass();                           \
    }                                                           \
    static_assert(sizeof(ModuleImplClass) > 0, #ModuleImplClass " implements " #ModuleName)
