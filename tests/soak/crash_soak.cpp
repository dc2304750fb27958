// The crash soak: the demo game and the sandbox store, both remembering
// through files, run again and again, and most runs are killed with SIGKILL:
// at one of the game's steps (it kills itself there) or at a random moment
// (the driver kills it). At the end the store's record of completed payments
// must match the game's save: every consumable paid for granted exactly once
// and consumed, every non-consumable granted exactly once, nothing granted
// that was not paid for. After every kill both files must be whole. In some
// runs the store's folder stops taking writes while the game plays (it is
// swapped for a plain file), so that kills also meet writes that fail.
//
//   crash_soak --game PATH [--runs N] [--lanes N] [--seed N]
//              [--planted-fault NAME] [--work-dir DIR]
//
// Each lane is one player (its own store state and save) played by one
// thread; the lanes run side by side.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// Handed to posix_spawn so that the game runs with the driver's own environment.
extern char** environ;

namespace {

// Filled by main before any lane starts and only read afterwards, so the lanes share it without a
// lock.
struct Config {
    std::string game;
    // The total over all lanes, not the number for each.
    int runs = 1000;
    int lanes = 4;
    // main replaces this with a random value unless --seed is given. Lane i draws from seed + i.
    unsigned seed = 0;
    std::string plantedFault;
    std::string workDir;
};

// The requests' outcomes a run is given: the ones a crash must not turn into
// a double or a lost grant.
const char* const scripts[] = {
    "",
    "startPayment:duplicate",
    "startPayment:late",
    "startPayment:unanswered",
    "startPayment:malformed",
    "startPayment:cancel",
    "consumePurchasedItems:duplicate",
    "consumePurchasedItems:late",
    "getOwnedList:malformed",
};

// Passed to the game as --crash-at step:occurrence, for example after-save:2 for the second time
// that step is reached.
const char* const steps[] = {
    "in-owned-answer", "before-payment", "after-payment", "in-payment-answer",
    "before-save",     "after-save",     "after-consume",
};

// verify demands a consumption only for the items named here; any other item, such as no_ads, only
// has to be granted. An item added to the purchases in playLane must be sorted here too.
bool consumable(const std::string& item) {
    return item == "gems_100" || item == "potion_fire";
}

struct Counts {
    std::mutex mutex;
    int runs = 0;
    int completed = 0;
    std::map<std::string, int> killsByStep;
    std::map<std::string, int> killsByOutcome;
    int grantEvents = 0;
    int duplicatesAbsorbed = 0;
    int recoveries = 0;
    int brokenFolders = 0;
    int storeErrors = 0;
    std::vector<std::string> failures;
};

// A missing file and an empty one both give an empty string; only exists tells them apart, and
// whole() needs the difference.
std::string readFile(const std::string& path, bool& exists) {
    std::ifstream in(path, std::ios::binary);
    exists = static_cast<bool>(in);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A newline at the end of the text adds no empty last line, so a file closing with "end" and a
// newline still has "end" as its last element.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

// Counts matches that do not overlap by moving on past each one. The searched text must not be
// empty, or the position would never advance and the loop would not end.
int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::string::size_type at = text.find(what); at != std::string::npos;
         at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// Old state or new, never torn: the header first, "end" last.
bool whole(const std::string& path, const char* header, std::string& why) {
    bool exists = false;
    const std::vector<std::string> all = lines(readFile(path, exists));
    // No file at all counts as whole: a run can be killed before it has written anything.
    if (!exists) {
        return true;
    }
    // The size check comes first because front() and back() are not allowed on an empty list,
    // which is what an empty file gives.
    if (all.size() < 2 || all.front() != header || all.back() != "end") {
        why = path + " is torn";
        return false;
    }
    return true;
}

// Where a run killed at a random moment was, from the last line it printed.
std::string placeOf(const std::string& log) {
    // The order of the rows matters only for a line holding several markers, where the first match
    // wins. Which line decides is settled by the loop below.
    const struct {
        const char* marker;
        const char* place;
    } places[] = {
        {"-> consumePurchasedItems", "after the consume request"},
        {"saved: ", "between save and consume"},
        {"granted ", "between grant and save"},
        {"recovered ", "between grant and save"},
        {"<- onPayment", "delivering a payment answer"},
        {"<- onGetOwnedProducts", "delivering an owned list"},
        {"<- onConsumePurchasedItems", "delivering a consumption"},
        {"-> startPayment", "after payment, before its answer"},
        {"-> getProductDetails", "before payment"},
        {"-> getOwnedList", "waiting for an owned list"},
        {"store wrapper initialised", "before payment"},
    };
    const std::vector<std::string> all = lines(log);
    // Searches backwards, so the latest line with a known marker decides and lines without one are
    // passed over. A log with "-> startPayment" followed by "<- onPayment" gives "delivering a
    // payment answer".
    for (auto line = all.rbegin(); line != all.rend(); ++line) {
        for (const auto& p : places) {
            if (line->find(p.marker) != std::string::npos) {
                return p.place;
            }
        }
    }
    return "starting the VM";
}

// A run is ok when it exited with 0 or died of SIGKILL, so killed implies ok. The log holds both
// standard output and standard error.
struct Outcome {
    bool ok;
    bool killed;
    std::string log;
};

// A folder that takes no writes while the game runs: the folder moves aside
// and a plain file takes its name, so that every write in it fails (also
// for root, whom a read-only folder does not stop). Files already open stay
// open.
class FolderBreak {
  public:
    FolderBreak(std::string folderPath, int afterStartMs)
        : folder(std::move(folderPath)), afterMs(afterStartMs) {}

    // Called while the game runs: breaks the folder afterMs after the store
    // has started (the game says so in its log).
    void poll(const std::string& logPath) {
        if (afterMs < 0 || broken) {
            return;
        }
        if (!started) {
            bool exists = false;
            if (readFile(logPath, exists).find("store wrapper initialised") == std::string::npos) {
                return;
            }
            started = true;
            since = std::chrono::steady_clock::now();
        }
        if (std::chrono::steady_clock::now() - since >= std::chrono::milliseconds(afterMs)) {
            broken = std::rename(folder.c_str(), (folder + ".away").c_str()) == 0;
            happened = broken;
            if (broken) {
                std::ofstream(folder) << "not a folder\n";
            }
        }
    }
    // Once the game has ended.
    void mend() {
        if (broken) {
            std::remove(folder.c_str());
            std::rename((folder + ".away").c_str(), folder.c_str());
            broken = false;
        }
    }
    bool pending() const { return afterMs >= 0 && !broken; }
    bool wasBroken() const { return happened; }

  private:
    const std::string folder;
    const int afterMs;
    bool started = false;
    bool broken = false;
    bool happened = false;
    std::chrono::steady_clock::time_point since;
};

Outcome runGame(const Config& config, const std::vector<std::string>& args, int killAfterMs,
                const std::string& logPath, FolderBreak* folderBreak = nullptr) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(config.game.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, config.game.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        return {false, false, std::string("cannot start the game: ") + std::strerror(spawned)};
    }
    int status = 0;
    const auto start = std::chrono::steady_clock::now();
    bool sent = false;
    for (;;) {
        const bool watching =
            (killAfterMs >= 0 && !sent) || (folderBreak != nullptr && folderBreak->pending());
        const pid_t done = waitpid(pid, &status, watching ? WNOHANG : 0);
        if (done == pid) {
            break;
        }
        if (folderBreak != nullptr) {
            folderBreak->poll(logPath);
        }
        if (killAfterMs >= 0 && !sent &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(killAfterMs)) {
            kill(pid, SIGKILL);
            sent = true;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    bool exists = false;
    Outcome outcome{false, false, readFile(logPath, exists)};
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) {
        outcome.ok = true;
        outcome.killed = true;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.ok = true;
    }
    if (folderBreak != nullptr) {
        folderBreak->mend();
    }
    return outcome;
}

struct Lane {
    std::string dir;
    // The store's files in a folder of their own, which a run may break.
    std::string storeDir() const { return dir + "/store"; }
    std::string state() const { return storeDir() + "/store.state"; }
    std::string save() const { return dir + "/game.save"; }
};

// What every run shares, the settling runs included. The script, the purchase and the crash point
// are added by playLane, so a settling run buys nothing and is not killed.
std::vector<std::string> baseArgs(const Config& config, const Lane& lane) {
    std::vector<std::string> args = {
        "--quiet-log", "--state",     lane.state(),
        "--save",      lane.save(),   "--patience-ms",
        "300",         "--vm-option", "-Dvelmora.sandbox.answerDelayMs=5"};
    if (!config.plantedFault.empty()) {
        args.push_back("--planted-fault");
        args.push_back(config.plantedFault);
    }
    return args;
}

void playLane(const Config& config, const Lane& lane, int runs, unsigned seed, Counts& counts) {
    std::mt19937 random(seed);
    const std::string logPath = lane.dir + "/run.log";
    for (int run = 0; run < runs; ++run) {
        std::vector<std::string> args = baseArgs(config, lane);
        const std::string script = scripts[random() % (sizeof scripts / sizeof *scripts)];
        if (!script.empty()) {
            args.push_back("--script");
            args.push_back(script);
        }
        const unsigned itemRoll = random() % 10;
        args.push_back("--buy");
        args.push_back(itemRoll < 7 ? "gems_100" : itemRoll < 9 ? "potion_fire" : "no_ads");
        // One run in ten is left alone; the others are killed at a step
        // (most steps come once a run, some twice) or at a random moment.
        const unsigned killRoll = random() % 10;
        int killAfterMs = -1;
        std::string step;
        if (killRoll < 5) {
            step = steps[random() % (sizeof steps / sizeof *steps)];
            args.push_back("--crash-at");
            args.push_back(step + ":" + (random() % 4 == 0 ? "2" : "1"));
        } else if (killRoll < 9) {
            killAfterMs = static_cast<int>(random() % 700);
        }
        // One run in six: the store's writes fail from a random moment on.
        FolderBreak folderBreak(lane.storeDir(),
                                random() % 6 == 0 ? static_cast<int>(random() % 400) : -1);
        const Outcome outcome = runGame(config, args, killAfterMs, logPath, &folderBreak);
        std::string why;
        const bool filesWhole = whole(lane.state(), "velmora-sandbox-state 1", why) &&
                                whole(lane.save(), "velmora-demo-save 1", why);

        std::lock_guard<std::mutex> lock(counts.mutex);
        ++counts.runs;
        counts.grantEvents += countOf(outcome.log, "] granted ");
        counts.recoveries += countOf(outcome.log, "] recovered ");
        counts.duplicatesAbsorbed += countOf(outcome.log, "] duplicate answer for ");
        counts.brokenFolders += folderBreak.wasBroken();
        counts.storeErrors += countOf(outcome.log, "(code -1020");
        if (!outcome.ok) {
            counts.failures.push_back("run " + std::to_string(run) + " in " + lane.dir +
                                      " failed:\n" + outcome.log);
            return;
        }
        if (!filesWhole) {
            counts.failures.push_back(why);
            return;
        }
        if (!outcome.killed) {
            ++counts.completed;
            continue;
        }
        const bool atStep = outcome.log.find("crash point " + step) != std::string::npos;
        ++counts.killsByStep[atStep ? "step " + step : "random: " + placeOf(outcome.log)];
        ++counts.killsByOutcome[script.empty() ? "(all succeed)" : script];
    }
}

// The store's completed payments against the game's save.
bool verify(const Lane& lane, std::map<std::string, int>& grantsByItem, std::string& problems) {
    bool exists = false;
    std::map<std::string, int> paid;
    int unconsumed = 0;
    for (const std::string& line : lines(readFile(lane.state(), exists))) {
        std::istringstream words(line);
        std::string kind, serial, item, consumed;
        // A payment is a line of four words: "paid", a serial, the item and a consumed flag, such
        // as "paid 7 gems_100 1". The header and the closing "end" have fewer words and drop out.
        if (words >> kind >> serial >> item >> consumed && kind == "paid") {
            ++paid[item];
            unconsumed += consumable(item) && consumed != "1";
        }
    }
    std::map<std::string, int> granted;
    for (const std::string& line : lines(readFile(lane.save(), exists))) {
        std::istringstream words(line);
        std::string kind, item;
        int count = 0;
        if (words >> kind >> item >> count && kind == "grants") {
            // Assigned and not added up, because the save keeps one total for each item, whereas
            // the store's state has one line for each payment.
            granted[item] = count;
        }
    }
    bool ok = true;
    // Only the keys of this map are used. Joining both sides catches an item paid for and never
    // granted as well as one granted and never paid for.
    std::map<std::string, int> items = paid;
    items.insert(granted.begin(), granted.end());
    for (const auto& entry : items) {
        const std::string& item = entry.first;
        // The operator[] enters a zero for an item missing on one side, so it compares as 0. That
        // does not disturb the loop, which walks over items and not over granted or paid.
        grantsByItem[item] += granted[item];
        if (granted[item] != paid[item]) {
            problems += "  " + lane.dir + ": " + item + " paid " + std::to_string(paid[item]) +
                        " time(s), granted " + std::to_string(granted[item]) + "\n";
            ok = false;
        }
    }
    if (unconsumed != 0) {
        problems += "  " + lane.dir + ": " + std::to_string(unconsumed) +
                    " consumable purchase(s) never consumed\n";
        ok = false;
    }
    return ok;
}

// Returns 2, so a wrong command line can be told from a failed soak, which exits with 1.
int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --game PATH [--runs N] [--lanes N] [--seed N]\n"
                 "          [--planted-fault NAME] [--work-dir DIR]\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Config config;
    config.seed = static_cast<unsigned>(std::random_device()());
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) {
            return usage(argv[0]);
        }
        const std::string value = argv[++i];
        if (arg == "--game") {
            config.game = value;
        } else if (arg == "--runs") {
            config.runs = std::atoi(value.c_str());
        } else if (arg == "--lanes") {
            config.lanes = std::atoi(value.c_str());
        } else if (arg == "--seed") {
            config.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
        } else if (arg == "--planted-fault") {
            config.plantedFault = value;
        } else if (arg == "--work-dir") {
            config.workDir = value;
        } else {
            return usage(argv[0]);
        }
    }
    if (config.game.empty() || config.runs <= 0 || config.lanes <= 0) {
        return usage(argv[0]);
    }
    const bool ownWorkDir = config.workDir.empty();
    if (ownWorkDir) {
        char folder[] = "/tmp/velmora-soak-XXXXXX";
        if (mkdtemp(folder) == nullptr) {
            std::perror("mkdtemp");
            return 1;
        }
        config.workDir = folder;
    } else {
        std::error_code failed;
        std::filesystem::create_directories(config.workDir, failed);
        if (failed) {
            std::fprintf(stderr, "cannot create %s: %s\n", config.workDir.c_str(),
                         failed.message().c_str());
            return 1;
        }
    }
    std::printf("crash soak: %d runs in %d lane(s), seed %u%s%s, files in %s\n", config.runs,
                config.lanes, config.seed, config.plantedFault.empty() ? "" : ", planted fault ",
                config.plantedFault.c_str(), config.workDir.c_str());
    std::fflush(stdout);

    const auto start = std::chrono::steady_clock::now();
    Counts counts;
    std::vector<Lane> lanes;
    std::vector<std::thread> players;
    for (int i = 0; i < config.lanes; ++i) {
        Lane lane{config.workDir + "/lane-" + std::to_string(i)};
        mkdir(lane.dir.c_str(), 0755);
        mkdir(lane.storeDir().c_str(), 0755);
        std::remove(lane.state().c_str());
        std::remove(lane.save().c_str());
        lanes.push_back(lane);
    }
    for (int i = 0; i < config.lanes; ++i) {
        const int runs = config.runs / config.lanes + (i < config.runs % config.lanes ? 1 : 0);
        players.emplace_back(playLane, std::cref(config), std::cref(lanes[i]), runs,
                             config.seed + static_cast<unsigned>(i), std::ref(counts));
    }
    for (std::thread& player : players) {
        player.join();
    }
    for (const std::string& failure : counts.failures) {
        std::printf("FAILED: %s\n", failure.c_str());
    }
    if (!counts.failures.empty()) {
        return 1;
    }

    // Two runs that nobody kills settle what is left: grants still due and
    // consumptions not yet answered.
    for (const Lane& lane : lanes) {
        for (int settle = 0; settle < 2; ++settle) {
            const Outcome outcome =
                runGame(config, baseArgs(config, lane), -1, lane.dir + "/settle.log");
            if (!outcome.ok || outcome.killed) {
                std::printf("FAILED: a settling run in %s:\n%s\n", lane.dir.c_str(),
                            outcome.log.c_str());
                return 1;
            }
            counts.grantEvents += countOf(outcome.log, "] granted ");
            counts.recoveries += countOf(outcome.log, "] recovered ");
        }
    }

    int kills = 0;
    for (const auto& entry : counts.killsByStep) {
        kills += entry.second;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("runs: %d (%d completed, %d killed with SIGKILL), %.0f s\n", counts.runs,
                counts.completed, kills, seconds);
    std::printf("kill points by step:\n");
    for (const auto& entry : counts.killsByStep) {
        std::printf("  %-48s %d\n", entry.first.c_str(), entry.second);
    }
    std::printf("kill points by scripted outcome:\n");
    for (const auto& entry : counts.killsByOutcome) {
        std::printf("  %-48s %d\n", entry.first.c_str(), entry.second);
    }
    std::printf("grant events: %d from payment answers, %d recoveries from the owned list\n",
                counts.grantEvents, counts.recoveries);
    std::printf("duplicate answers absorbed: %d\n", counts.duplicatesAbsorbed);
    std::printf("runs whose store folder stopped taking writes: %d, store errors answered: %d\n",
                counts.brokenFolders, counts.storeErrors);

    std::map<std::string, int> grantsByItem;
    std::string problems;
    bool ok = true;
    for (const Lane& lane : lanes) {
        ok = verify(lane, grantsByItem, problems) && ok;
    }
    std::printf("grants in the saves, each matched by a completed payment:");
    for (const auto& entry : grantsByItem) {
        std::printf(" %s %d", entry.first.c_str(), entry.second);
    }
    std::printf("\n");
    if (!ok) {
        std::printf("exactly-once violated:\n%s", problems.c_str());
        return 1;
    }
    std::printf("exactly once: every payment granted once, every consumable consumed\n");
    // A failed soak keeps its files for a look.
    if (ownWorkDir) {
        std::error_code ignored;
        std::filesystem::remove_all(config.workDir, ignored);
    }
    return 0;
}
