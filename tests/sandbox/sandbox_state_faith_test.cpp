// The sandbox store's state file must be as faithful as a store's books:
// state written before it is used (a write that fails changes nothing and
// says so), one store per file, no file whose lines contradict each other,
// and the one pre-owned purchase under one id in every run. Each store runs
// in a process of its own (sandbox_state_probe).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Folder {
    Folder() {
        char name[] = "/tmp/velmora-faith-XXXXXX";
        path = mkdtemp(name) != nullptr ? name : "";
    }
    ~Folder() {
        chmod(path.c_str(), 0755);
        const std::string command = "rm -rf '" + path + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    std::string file(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

struct Probe {
    pid_t pid = 0;
    std::string log;
};

Probe spawnProbe(const Folder& folder, const std::string& state,
                 const std::vector<std::string>& steps) {
    std::vector<std::string> args;
    // Under the cross builds' user emulation (cmake/toolchains/qemu-user-run.sh)
    // the probe, a foreign program too, starts through the same emulator.
    const char* emulator = std::getenv("VELMORA_QEMU_EMULATOR");
    if (emulator != nullptr && *emulator != '\0') {
        args.push_back(emulator);
    }
    args.push_back(VELMORA_PROBE);
    args.push_back(state);
    args.insert(args.end(), steps.begin(), steps.end());
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    static int runs = 0;
    Probe run;
    run.log = folder.path + "/probe-" + std::to_string(++runs) + ".log";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, run.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&files, 1, 2);
    EXPECT_EQ(posix_spawnp(&run.pid, argv[0], &files, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&files);
    return run;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The probe's output once it has ended, and its exit code.
std::string finish(const Probe& run, int& exitCode) {
    int status = 0;
    EXPECT_EQ(waitpid(run.pid, &status, 0), run.pid);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return readAll(run.log);
}

std::string probe(const Folder& folder, const std::string& state,
                  const std::vector<std::string>& steps, int expectedExit = 0) {
    int exitCode = -1;
    const std::string output = finish(spawnProbe(folder, state, steps), exitCode);
    EXPECT_EQ(exitCode, expectedExit) << output;
    return output;
}

// The purchase ids of the answers (id=SBX-... and ITEM=SBX-...).
std::set<std::string> idsIn(const std::string& text) {
    std::set<std::string> ids;
    const std::regex id("SBX-[0-9]+");
    for (auto at = std::sregex_iterator(text.begin(), text.end(), id); at != std::sregex_iterator();
         ++at) {
        ids.insert(at->str());
    }
    return ids;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

std::string idOf(const std::string& line) {
    const std::set<std::string> ids = idsIn(line);
    return ids.empty() ? "" : *ids.begin();
}

TEST(SandboxStateFaithTest, AWriteThatFailsAnswersAStoreErrorChangesNothingAndReusesNoId) {
    Folder folder;
    const std::string state = folder.file("store.state");
    const std::string first = probe(
        folder, state,
        {"pay:gems_100", "readonly", "pay:potion_fire", "owned", "writable", "owned", "sleep:50"});
    std::vector<std::string> out = linesOf(first);
    ASSERT_EQ(out.size(), 7u) << first;
    const std::string paid = idOf(out[1]);
    ASSERT_NE(paid, "") << first;
    EXPECT_EQ(out[2], "readonly: done");
    // The payment cannot complete: its answer says so, with no purchase.
    EXPECT_EQ(out[3].rfind("payment -1020 id= text=Store error: ", 0), 0u) << first;
    // Memory is what the file holds: the one payment that was written.
    EXPECT_EQ(out[4], "owned 0 vip_monthly=" + idOf(out[4]) + " gems_100=" + paid) << first;
    EXPECT_EQ(out[6], out[4]);

    // A consumption that cannot be written is refused as a whole, and the
    // purchase stays owned.
    const std::string second =
        probe(folder, state, {"readonly", "consume:" + paid, "writable", "owned"});
    out = linesOf(second);
    ASSERT_EQ(out.size(), 5u) << second;
    EXPECT_EQ(out[2].rfind("consume -1020 text=Store error: ", 0), 0u) << second;
    EXPECT_NE(out[4].find("gems_100=" + paid), std::string::npos) << second;

    // After the restarts no id comes again, not even one taken by the failed
    // payment.
    const std::string third = probe(folder, state, {"pay:potion_fire", "owned"});
    out = linesOf(third);
    ASSERT_EQ(out.size(), 3u) << third;
    const std::string next = idOf(out[1]);
    ASSERT_NE(next, "") << third;
    EXPECT_EQ(idsIn(first + second).count(next), 0u) << first << second << third;
    EXPECT_NE(out[2].find("gems_100=" + paid), std::string::npos) << third;
    EXPECT_NE(out[2].find("potion_fire=" + next), std::string::npos) << third;
}

TEST(SandboxStateFaithTest, IdsAreWrittenAheadSoNoKillHandsOneOutTwice) {
    Folder folder;
    const std::string state = folder.file("store.state");
    std::set<std::string> seen;
    for (int round = 0; round < 3; ++round) {
        // Killed right after its payment answer.
        Probe run = spawnProbe(folder, state, {"pay:gems_100", "sleep:60000"});
        std::string output;
        for (int wait = 0; wait < 400 && output.find("payment 0") == std::string::npos; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
            output = readAll(run.log);
        }
        ASSERT_EQ(kill(run.pid, SIGKILL), 0);
        int exitCode = 0;
        output = finish(run, exitCode);
        const std::vector<std::string> lines = linesOf(output);
        ASSERT_FALSE(lines.empty()) << "the probe printed nothing";
        const std::string id = idOf(lines.back());
        ASSERT_NE(id, "") << output;
        EXPECT_TRUE(seen.insert(id).second) << id << " handed out twice";
    }
}

TEST(SandboxStateFaithTest, ASecondStoreOnTheSameFileIsRefusedAtStart) {
    Folder folder;
    const std::string state = folder.file("store.state");
    Probe holder = spawnProbe(folder, state, {"owned", "sleep:4000"});
    std::string held;
    for (int wait = 0; wait < 400 && held.find("owned 0") == std::string::npos; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        held = readAll(holder.log);
    }
    ASSERT_NE(held.find("owned 0"), std::string::npos) << held;
    const std::string refused = probe(folder, state, {"owned"}, 3);
    EXPECT_NE(refused.find("start failed: "), std::string::npos) << refused;
    EXPECT_NE(refused.find(state + " is in use by another sandbox store (process " +
                           std::to_string(holder.pid)),
              std::string::npos)
        << refused;
    kill(holder.pid, SIGKILL);
    int exitCode = 0;
    finish(holder, exitCode);
    // The holder's death frees the file.
    probe(folder, state, {"owned"});
}

struct LyingFile {
    const char* name;
    const char* content;
    const char* message;
};

// By name: GoogleTest's byte dump would read the row's padding.
void PrintTo(const LyingFile& file, std::ostream* out) {
    *out << file.name;
}

class SandboxLyingFileTest : public ::testing::TestWithParam<LyingFile> {};

TEST_P(SandboxLyingFileTest, IsRefusedWithWhatIsWrongAndWhatToDo) {
    Folder folder;
    const std::string state = folder.file("store.state");
    {
        std::ofstream out(state, std::ios::binary);
        out << GetParam().content;
    }
    const std::string output = probe(folder, state, {"owned"}, 3);
    EXPECT_NE(output.find("the sandbox state file " + state + " is damaged (" + GetParam().message),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("delete it to start afresh"), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, SandboxLyingFileTest,
    ::testing::Values(
        LyingFile{"CounterBelowAnOwnedId",
                  "velmora-sandbox-state 1\nnext 40\nowned 41 gems_100 1766300000000 -\n"
                  "paid 41 gems_100 0\nend\n",
                  "line 3: purchase 41 is not below the counter 40 of line 2"},
        LyingFile{"CounterEqualToAPaidId",
                  "velmora-sandbox-state 1\nnext 41\npaid 41 gems_100 1\nend\n",
                  "line 3: purchase 41 is not below the counter 41 of line 2"},
        LyingFile{"RepeatedPayment",
                  "velmora-sandbox-state 1\nnext 50\npaid 41 gems_100 1\npaid 41 gems_100 1\n"
                  "end\n",
                  "line 4: payment 41 is listed twice"},
        LyingFile{"OwnedWithoutPayment",
                  "velmora-sandbox-state 1\nnext 50\nowned 41 gems_100 1766300000000 -\nend\n",
                  "line 3: purchase 41 is owned but was never paid"},
        LyingFile{"NotUtf8", "\xff\xfe\x9c random bytes \xc3\x28\n", "it is not UTF-8 text"},
        LyingFile{"NoCounter", "velmora-sandbox-state 1\nend\n", "no 'next' line"}),
    [](const ::testing::TestParamInfo<LyingFile>& row) { return std::string(row.param.name); });

TEST(SandboxStateFaithTest, ThePreOwnedSubscriptionKeepsItsIdInEveryRun) {
    Folder folder;
    const std::regex vip("vip_monthly=(SBX-[0-9]+)");
    std::vector<std::string> ids;
    for (const std::string& state : {std::string("-"), std::string("-"), folder.file("a.state")}) {
        const std::string output = probe(folder, state, {"owned"});
        std::smatch match;
        ASSERT_TRUE(std::regex_search(output, match, vip)) << output;
        ids.push_back(match[1]);
    }
    EXPECT_EQ(ids[0], ids[1]) << "two runs without a state file";
    EXPECT_EQ(ids[0], ids[2]) << "a run with a new state file";
}

}  // namespace
