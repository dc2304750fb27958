#pragma once

// What the module manager drives in every module. The order of the virtual
// operations is the engine's slot order; modules override what they need.
// The module manager creates a module through the module file's InitializeModule,
// owns the object and deletes it through the virtual destructor when it unloads
// the module; all calls come from the engine's main thread.
class IModuleInterface {
  public:
    virtual ~IModuleInterface() {}
    // After the module object is created.
    virtual void StartupModule() {}
    // Before the module file is unloaded, while other modules are still loaded.
    virtual void PreUnloadCallback() {}
    // After a reload of the module file.
    virtual void PostLoadCallback() {}
    // Before the module object is deleted.
    virtual void ShutdownModule() {}
    virtual bool SupportsDynamicReloading() { return true; }
    virtual bool SupportsAutomaticShutdown() { return true; }
    virtual bool IsGameModule() const { return false; }
};
