// The sandbox store's state file under SIGKILL: a Java process rewrites it
// as fast as it can and is killed at a random moment, again and again; each
// time the file must read back as one whole snapshot, the old or the new.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

pid_t spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
    return pid;
}

std::vector<std::string> hammer(const char* mode, const std::string& file) {
    return {VELMORA_JAVA,
            "-cp",
            std::string(VELMORA_SANDBOX_STORE_JAR) + ":" + VELMORA_HAMMER_JAR,
            "com.velmora.android.sdk.iap.lib.StateFileHammer",
            mode,
            file};
}

TEST(SandboxStateFileTest, SigkillLeavesTheOldOrTheNewStateNeverATornFile) {
    char folder[] = "/tmp/velmora-state-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string file = std::string(folder) + "/store.state";
    std::mt19937 random(std::random_device{}());
    int killedWithAFile = 0;
    for (int kill = 0; kill < 40; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t writer = spawn(hammer("write", file));
        std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 250));
        ASSERT_EQ(::kill(writer, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended before it was killed";

        const pid_t checker = spawn(hammer("check", file));
        ASSERT_EQ(waitpid(checker, &status, 0), checker);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_EQ(WEXITSTATUS(status), 0) << "3: a mix of two snapshots, 4: a damaged file";
        killedWithAFile += access(file.c_str(), F_OK) == 0;
    }
    EXPECT_GT(killedWithAFile, 30) << "most kills should come after the first write";
    // The temporary files of killed writers have names of their own.
    std::filesystem::remove_all(folder);
}

}  // namespace
