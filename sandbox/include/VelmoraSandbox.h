#pragma once

// The sandbox store on a desktop: a Java VM in this process with the sandbox
// form of the store's Java wrapper, which loads libVelmoraIAP as the real one
// does on Android. A game then runs its own purchase code (velmora::IAP and
// its listener) against a simulated store, and scripts what each coming
// request gets.
//
//   std::string error;
//   auto store = velmora::sandbox::SandboxVm::start({}, error);
//   if (!store) { /* error says why */ }
//   store->script("startPayment:cancel,startPayment:success", error);
//   velmora::IAP::setListener(&listener);
//   velmora::IAP::startPayment("gems_100", "", true);  // canceled; the next one succeeds
//
// Android gives a game its VM; here the game's main thread creates it with
// start(), stays attached, and destroys it last. As on Android, the wrapper
// and the game's own Java classes live in an application class loader, not
// on the system class path.

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

// The VelmoraIAP::Sandbox CMake target defines where the jar and the library
// are. A build without it leaves them empty: set Options::storeJar and
// Options::libraryPath, or start() says which is missing.
#ifndef VELMORA_SANDBOX_STORE_JAR
#define VELMORA_SANDBOX_STORE_JAR ""
#endif
#ifndef VELMORA_SANDBOX_LIBRARY_DIR
#define VELMORA_SANDBOX_LIBRARY_DIR ""
#endif

namespace velmora {
namespace sandbox {

// A whole-run scenario: the outcome of every payment that no script step
// decides otherwise.
struct Scenario {
    const char* name;
    const char* description;
};

// Every scenario the store knows, "default" first.
const std::vector<Scenario>& scenarios();
bool isScenario(const std::string& name);

class SandboxVm {
  public:
    struct Options {
        // The sandbox wrapper's jar and the folder of libVelmoraIAP; the
        // defaults are the installed SDK's (or this build tree's).
        std::string storeJar = VELMORA_SANDBOX_STORE_JAR;
        std::string libraryPath = VELMORA_SANDBOX_LIBRARY_DIR;
        // The game's own Java classes (jars or folders), loaded with the
        // wrapper in the same application class loader.
        std::vector<std::string> classPath;
        // One of scenarios().
        std::string scenario = "default";
        // Steps "request:outcome", comma-separated, taken before any script().
        std::string script;
        // A file through which the store remembers the owned purchases, the
        // completed payments and the purchase-id counter across processes
        // (written atomically); empty: this process only.
        std::string stateFile;
        // Silences the desktop log stand-in's lines on stderr (it sets
        // VELMORA_DESKTOP_LOG=quiet for this process before the library loads).
        bool quietLog = false;
        // -Xcheck:jni: the VM checks every JNI call the library makes.
        bool checkJni = false;
        // Further -D or -X options, e.g. -Dvelmora.sandbox.answerDelayMs=5.
        std::vector<std::string> vmOptions;
    };

    // Creates the VM on the calling thread and has Java initialise the
    // wrapper, whose static initialiser loads libVelmoraIAP (JNI_OnLoad runs
    // then). Null when anything fails, with the reason (Java's own message
    // included) in `error`. One per process: a JVM cannot be created twice.
    static std::unique_ptr<SandboxVm> start(const Options& options, std::string& error);

    // Destroys the VM, which first waits for the store's thread: every answer
    // still due (late ones too) is delivered before it returns. Call it on
    // the thread that started the VM, after the game's last request.
    ~SandboxVm();

    SandboxVm(const SandboxVm&) = delete;
    SandboxVm& operator=(const SandboxVm&) = delete;

    // Appends outcomes for the coming requests: steps "request:outcome",
    // comma-separated, one queue per request, taken in order. Requests are
    // the wrapper's methods (getProductDetails, getOwnedList, startPayment,
    // consumePurchasedItems); outcomes are success, malformed, duplicate and
    // late for any request, cancel, error and unanswered for startPayment. Anything
    // unknown leaves the script unchanged and returns false with the reason.
    // On a thread attached to the VM (the one that started it, for example).
    bool script(const std::string& steps, std::string& error);
    // The steps not yet taken, comma-separated.
    std::string pendingScript();

    JavaVM* javaVm() const { return vm; }
    // The application class loader holding the wrapper and classPath.
    jobject classLoader() const { return loader; }

  private:
    SandboxVm(JavaVM* vm, jobject loader, jclass control);

    JavaVM* const vm;
    const jobject loader;  // global reference
    const jclass control;  // global reference to SandboxControl
};

}  // namespace sandbox
}  // namespace velmora
