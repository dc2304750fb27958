#include "VelmoraIAPModule.h"

#include "Modules/ModuleManager.h"
#include "VelmoraIAPLog.h"

DEFINE_LOG_CATEGORY(VelmoraIAP_Native);

void FVelmoraIAPModule::StartupModule() {}

void FVelmoraIAPModule::ShutdownModule() {}

void* FVelmoraIAPModule::operator new(SIZE_T Size) {
    return FMemory::Malloc(Size);
}

void FVelmoraIAPModule::operator delete(void* Block) {
    FMemory::Free(Block);
}

IMPLEMENT_MODULE(FVelmoraIAPModule, VelmoraIAP);
