#pragma once

#include "CoreMinimal.h"
#include "Modules/ModuleInterface.h"

// The plug-in's module object. It holds no data and does no work: the purchase
// API needs no set-up. The engine's defaults stand for the other operations:
// the module may be reloaded while the editor runs and takes part in automatic
// shutdown. The object lives in the engine allocator, so the module manager's
// delete through IModuleInterface frees it there.
class FVelmoraIAPModule : public IModuleInterface {
  public:
    void StartupModule() override;
    void ShutdownModule() override;

    static void* operator new(SIZE_T Size);
    static void operator delete(void* Block);
};
