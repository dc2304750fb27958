// The sandbox purchase demo: a desktop "game" that starts a Java VM with the
// sandbox store (whose Java wrapper loads libVelmoraIAP) and shops once
// through velmora::IAP, printing every record it receives.
//
//   sandbox_game [--scenario NAME] [--script STEPS] [--state FILE] [--save FILE]
//                [--buy ITEM] [--patience-ms N] [--vm-option OPTION] [--quiet-log]
//                [--check-jni] [--class-path JAR] [--library-path DIR]
//                [--crash-at STEP[:N]] [--planted-fault NAME]
//   sandbox_game --help

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IAP.h"
#include "SandboxGame.h"
#include "Transcript.h"
#include "VelmoraSandbox.h"

namespace {

// The stream is a parameter because --help prints to standard output while a usage error prints
// the same text to standard error. Crash steps come from the list that main() checks against, but
// the planted-fault names are spelled out both here and in main(), so a new one must be added in
// both places.
void printUsage(std::FILE* out, const char* program) {
    std::fprintf(out,
                 "usage: %s [--scenario NAME] [--script STEPS] [--state FILE] [--save FILE]\n"
                 "          [--buy ITEM] [--patience-ms N] [--vm-option OPTION] [--quiet-log]\n"
                 "          [--check-jni] [--class-path JAR] [--library-path DIR]\n"
                 "          [--crash-at STEP[:N]] [--planted-fault NAME]\n"
                 "       %s --help\n"
                 "\n"
                 "  --scenario NAME     what the sandbox store does with every payment:\n",
                 program, program);
    // Names are padded to ten columns so the descriptions line up; a longer name is printed whole
    // and pushes its description right.
    for (const velmora::sandbox::Scenario& scenario : velmora::sandbox::scenarios()) {
        std::fprintf(out, "                        %-10s %s\n", scenario.name,
                     scenario.description);
    }
    // This text stops in the middle of a line: the loop below appends the step names to it, and
    // the newline that opens the next block ends it.
    std::fprintf(
        out,
        "  --script STEPS      outcomes of the coming requests, in order, e.g.\n"
        "                      getProductDetails:malformed,startPayment:late\n"
        "  --state FILE        the sandbox store remembers its purchases in FILE\n"
        "  --save FILE         the game keeps its items and granted purchase ids in FILE\n"
        "  --buy ITEM          what to buy (default: the first consumable listed)\n"
        "  --patience-ms N     how long to wait for an answer (default 2000)\n"
        "  --vm-option OPTION  a further VM option, e.g. -Dvelmora.sandbox.answerDelayMs=5\n"
        "  --quiet-log         no library log lines on stderr\n"
        "  --check-jni         run the VM with -Xcheck:jni\n"
        "  --class-path JAR    the sandbox store's jar (default: this build's)\n"
        "  --library-path DIR  where libVelmoraIAP is (default: this build's)\n"
        "for the crash soak only:\n"
        "  --crash-at STEP[:N] SIGKILL itself the Nth time (default 1) it reaches STEP:\n"
        "                     ");
    for (const std::string& step : sandbox::SandboxGame::crashSteps()) {
        std::fprintf(out, " %s", step.c_str());
    }
    std::fprintf(
        out,
        "\n"
        "  --planted-fault NAME break the protocol: consume-before-save, save-without-id\n");
}

// Gives main() its exit status for a bad command line, 2, which keeps it apart from the 1 returned
// when the save or the VM cannot be started.
int usageError(const char* program, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", program, problem.c_str());
    printUsage(stderr, program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    // Only the part after the last slash is shown in messages: "/opt/demo/sandbox_game" becomes
    // "sandbox_game", and a name without a slash is used whole.
    const char* const slash = std::strrchr(argv[0], '/');
    const char* const program = slash != nullptr ? slash + 1 : argv[0];
    velmora::sandbox::SandboxVm::Options options;
    sandbox::SandboxGame::Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // This list must name exactly the options whose branch below reads argv[++i]. The single
        // bounds check after it is what keeps those reads inside argv, so a new option with a
        // value has to be added here too.
        const bool takesValue = arg == "--scenario" || arg == "--script" || arg == "--state" ||
                                arg == "--save" || arg == "--buy" || arg == "--patience-ms" ||
                                arg == "--vm-option" || arg == "--crash-at" ||
                                arg == "--planted-fault" || arg == "--class-path" ||
                                arg == "--library-path";
        // The following argument is taken as the value even if it starts with a dash, which
        // --vm-option needs for values such as -Dname=value.
        if (takesValue && i + 1 >= argc) {
            return usageError(program, arg + " needs a value");
        }
        // Acts at once: arguments before it have already been checked, those after it are not
        // looked at.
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
        } else if (arg == "--save") {
            settings.savePath = argv[++i];
        } else if (arg == "--buy") {
            settings.itemToBuy = argv[++i];
        } else if (arg == "--patience-ms") {
            // atoi gives 0 for text that does not start with a number, so "abc" is refused by the
            // same test as "0" and "-5", while "15x" counts as 15.
            const int ms = std::atoi(argv[++i]);
            if (ms <= 0) {
                return usageError(program, "--patience-ms needs a positive number");
            }
            settings.patience = std::chrono::milliseconds(ms);
        } else if (arg == "--vm-option") {
            // Repeating this option adds to the list; for the other options with a value the last
            // one given wins.
            options.vmOptions.push_back(argv[++i]);
        } else if (arg == "--crash-at") {
            const std::string value = argv[++i];
            // Splits STEP[:N] at the first colon. Without a colon, find() returns npos, so
            // substr() keeps the whole value and the count is 1. "STEP:3" gives a count of 3, and
            // "STEP:" reads an empty number as 0, which is refused below.
            const std::string::size_type colon = value.find(':');
            settings.crashAt = value.substr(0, colon);
            settings.crashCount = colon == std::string::npos ? 1 : std::atoi(&value[colon + 1]);
            bool known = false;
            for (const std::string& step : sandbox::SandboxGame::crashSteps()) {
                known = known || step == settings.crashAt;
            }
            if (!known || settings.crashCount <= 0) {
                return usageError(program, "unknown crash point '" + value + "'");
            }
        } else if (arg == "--planted-fault") {
            settings.plantedFault = argv[++i];
            if (settings.plantedFault != "consume-before-save" &&
                settings.plantedFault != "save-without-id") {
                return usageError(program, "unknown planted fault '" + settings.plantedFault + "'");
            }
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

    // Declared before the game that receives it, so it is destroyed after the game.
    sandbox::Transcript transcript;
    transcript.line("sandbox store scenario: " + options.scenario +
                    (options.script.empty() ? "" : ", script: " + options.script));
    // Lives outside the block below so that it outlasts the VM: finish() still needs the game
    // after the store has gone.
    sandbox::SandboxGame game(transcript, settings);
    {
        std::string error;
        // The save is loaded before the VM starts, so a failure here returns without a store ever
        // having run.
        if (!game.load(error)) {
            std::fprintf(stderr, "%s: %s\n", program, error.c_str());
            return 1;
        }
        // Owned by this block alone: its closing brace destroys the VM, which has to happen before
        // finish() delivers the late answers. A null result means the start failed and error holds
        // the reason.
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
    // The early returns above do not reach this line, nor does a run killed by --crash-at, so its
    // presence in the transcript marks a complete run.
    transcript.line("game over: clean exit");
    return 0;
}
