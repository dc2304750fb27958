#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

namespace sandbox {

// What Android gives a game for free: a Java VM in the process, with the
// store's Java side on its class path. On a desktop the game creates it.
//
// Create it on the game's main thread, which stays attached; destroy it on
// that thread too. Destruction waits for every non-daemon Java thread, so the
// sandbox store delivers all answers still due before it returns.
class DesktopJvm {
  public:
    struct Options {
        std::string classPath;
        std::string libraryPath;
        std::vector<std::string> extra;  // further -D or -X options
    };

    // The VM, or null with the reason in `error`.
    static std::unique_ptr<DesktopJvm> create(const Options& options, std::string& error);
    ~DesktopJvm();

    DesktopJvm(const DesktopJvm&) = delete;
    DesktopJvm& operator=(const DesktopJvm&) = delete;

    // Has Java initialise the store's wrapper class, whose static initialiser
    // loads libVelmoraIAP, as on Android; the library's JNI_OnLoad runs then.
    bool loadStoreWrapper(const std::string& className, std::string& error);

  private:
    DesktopJvm(JavaVM* vm, JNIEnv* env);

    JavaVM* const vm;
    JNIEnv* const env;
};

}  // namespace sandbox
