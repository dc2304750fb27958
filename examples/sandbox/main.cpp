// The sandbox purchase demo: a desktop "game" that starts a Java VM with the
// sandbox store (whose Java wrapper loads libVelmoraIAP) and shops once
// through velmora::IAP, printing every record it receives.
//
//   sandbox_game [--scenario NAME] [--script STEPS] [--state FILE]
//                [--quiet-log] [--check-jni] [--class-path JAR] [--library-path DIR]
//   sandbox_game --help

#include <cstdio>
#include <cstring>
#include <string>

#include "IAP.h"
#include "SandboxGame.h"
#include "Transcript.h"
#include "VelmoraSandbox.h"

namespace {

void printUsage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s [--scenario NAME] [--script STEPS] [--state FILE]\n"
                 "          [--quiet-log] [--check-jni] [--class-path JAR] [--library-path DIR]\n"
                 "       %s --help\n"
                 "\n"
                 "  --scenario NAME     what the sandbox store does with every payment:\n",
                 program, program);
    for (const velmora::sandbox::Scenario& scenario : velmora::sandbox::scenarios()) {
        std::fprintf(out, "                        %-10s %s\n", scenario.name,
                     scenario.description);
    }
    std::fprintf(out,
                 "  --script STEPS      outcomes of the coming requests, in order, e.g.\n"
                 "                      getProductDetails:malformed,startPayment:late\n"
                 "  --state FILE        the sandbox store remembers its purchases in FILE\n"
                 "  --quiet-log         no library log lines on stderr\n"
                 "  --check-jni         run the VM with -Xcheck:jni\n"
                 "  --class-path JAR    the sandbox store's jar (default: this build's)\n"
                 "  --library-path DIR  where libVelmoraIAP is (default: this build's)\n");
}

int usageError(const char* program, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    printUsage(stderr, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const slash = std::strrchr(argv[0], '/');
    const char* const program = slash != nullptr ? slash + 1 : argv[0];
    velmora::sandbox::SandboxVm::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool takesValue = arg == "--scenario" || arg == "--script" || arg == "--state" ||
                                arg == "--class-path" || arg == "--library-path";
        if (takesValue && i + 1 >= argc) {
            return usageError(program, arg + " needs a value");
        }
        if (arg == "--help" || arg == "-h") {
            printUsage(stdout, program);
            return 0;
        } else if (arg == "--scenario") {
            options.scenario = argv[++i];
            if (!velmora::sandbox::isScenario(options.scenario)) {
                return usageError(program, "unknown scenario '" + options.scenario + "'");
            }
        } else if (arg == "--script") {
            options.script = argv[++i];
        } else if (arg == "--state") {
            options.stateFile = argv[++i];
        } else if (arg == "--quiet-log") {
            options.quietLog = true;
        } else if (arg == "--class-path") {
            options.storeJar = argv[++i];
        } else if (arg == "--library-path") {
            options.libraryPath = argv[++i];
        } else if (arg == "--check-jni") {
            options.checkJni = true;
        } else {
            return usageError(program, "unknown option '" + arg + "'");
        }
    }

    sandbox::Transcript transcript;
    transcript.line("sandbox store scenario: " + options.scenario +
                    (options.script.empty() ? "" : ", script: " + options.script));
    sandbox::SandboxGame game(transcript);
    {
        std::string error;
        std::unique_ptr<velmora::sandbox::SandboxVm> store =
            velmora::sandbox::SandboxVm::start(options, error);
        if (!store) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        transcript.line("store wrapper initialised; libVelmoraIAP loaded by Java");
        game.run();
        transcript.line("waiting for the store to deliver what is still due");
        // Destroying the VM waits for the store's thread.
    }
    // Deliver the late answers; once removeListener has returned no answer is
    // in delivery any more, so the queue may be destroyed right after it.
    game.finish();
    velmora::IAP::removeListener();
    transcript.line("game over: clean exit");
    return 0;
}
