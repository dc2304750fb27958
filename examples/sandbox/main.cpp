// The sandbox purchase demo: a desktop "game" that embeds a Java VM, lets the
// sandbox store's Java wrapper load libVelmoraIAP, and shops once through
// velmora::IAP, printing every record it receives.
//
//   sandbox_game [--scenario default|cancel|error|malformed|duplicate|late]
//                [--class-path DIR] [--library-path DIR] [--check-jni]

#include <cstdio>
#include <cstring>
#include <string>

#include "DesktopJvm.h"
#include "IAP.h"
#include "SandboxGame.h"
#include "Transcript.h"

#ifndef VELMORA_SANDBOX_CLASS_PATH
#define VELMORA_SANDBOX_CLASS_PATH "."
#endif
#ifndef VELMORA_SANDBOX_LIBRARY_PATH
#define VELMORA_SANDBOX_LIBRARY_PATH "."
#endif

namespace {

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s [--scenario default|cancel|error|malformed|duplicate|late]\n"
                 "          [--class-path DIR] [--library-path DIR] [--check-jni]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string scenario = "default";
    sandbox::DesktopJvm::Options options;
    options.classPath = VELMORA_SANDBOX_CLASS_PATH;
    options.libraryPath = VELMORA_SANDBOX_LIBRARY_PATH;
    for (int i = 1; i < argc; ++i) {
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argv[i], "--scenario") == 0 && hasValue) {
            scenario = argv[++i];
        } else if (std::strcmp(argv[i], "--class-path") == 0 && hasValue) {
            options.classPath = argv[++i];
        } else if (std::strcmp(argv[i], "--library-path") == 0 && hasValue) {
            options.libraryPath = argv[++i];
        } else if (std::strcmp(argv[i], "--check-jni") == 0) {
            options.extra.push_back("-Xcheck:jni");
        } else {
            return usage(argv[0]);
        }
    }
    options.extra.push_back("-Dvelmora.sandbox.scenario=" + scenario);

    sandbox::Transcript transcript;
    transcript.line("sandbox store scenario: " + scenario);
    sandbox::SandboxGame game(transcript);
    {
        std::string error;
        std::unique_ptr<sandbox::DesktopJvm> jvm = sandbox::DesktopJvm::create(options, error);
        if (!jvm) {
            std::fprintf(stderr, "sandbox_game: %s\n", error.c_str());
            return 1;
        }
        if (!jvm->loadStoreWrapper("com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper", error)) {
            std::fprintf(stderr, "sandbox_game: %s\n", error.c_str());
            return 1;
        }
        transcript.line("store wrapper initialised; libVelmoraIAP loaded by Java");
        game.run();
        transcript.line("waiting for the store to deliver what is still due");
        // Leaving the scope destroys the VM, which waits for the store's thread.
    }
    // Deliver the late answers; once removeListener has returned no answer is
    // in delivery any more, so the queue may be destroyed right after it.
    game.finish();
    velmora::IAP::removeListener();
    transcript.line("game over: clean exit");
    return 0;
}
