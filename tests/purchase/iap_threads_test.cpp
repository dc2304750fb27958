// Requests from threads the VM did not start, with the store's wrapper in the
// app class loader as on Android. FindClass on such a thread searches only
// the system class loader, so each test also shows that a plain lookup of the
// wrapper from the same thread fails: only the library's lookup through the
// loader that loaded it reaches the wrapper.

#include <gtest/gtest.h>
#include <jni.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "java_probe.h"
#include "jnicpp11/Jni.h"
#include "support/jvm_test_environment.h"

namespace {

using velmora::IAP;

const char* const wrapperPath = "com/velmora/android/sdk/iap/lib/VelmoraIAPWrapper";

// The control: FindClass of the wrapper on this thread, as the library did
// before it remembered the wrapper's class loader. Its error is cleared.
bool plainFindClassFindsTheWrapper() {
    JNIEnv* env = velmora_test::env();
    const jclass found = env->FindClass(wrapperPath);
    if (found == nullptr) {
        env->ExceptionClear();
        return false;
    }
    env->DeleteLocalRef(found);
    return true;
}

// The request lines "<java thread>:<alive|ended> getProductDetails("<ids>")"
// split into the request and its Java thread.
struct Arrived {
    std::set<std::string> requests;
    std::set<std::string> javaThreads;
    bool allEnded = true;
};

Arrived takeArrived() {
    Arrived arrived;
    for (const std::string& line : velmora_test::takeRequests(true)) {
        const std::string thread = line.substr(0, line.find(' '));
        arrived.requests.insert(line.substr(line.find(' ') + 1));
        arrived.javaThreads.insert(thread.substr(0, thread.find(':')));
        arrived.allEnded = arrived.allEnded && thread.find(":ended") != std::string::npos;
    }
    return arrived;
}

std::string requestLine(const std::string& ids) {
    return "getProductDetails(\"" + ids + "\")";
}

// Must be the binary's first test: the library is not loaded yet.
TEST(IAPThreadsTest, AThreadTheGameAttachedBeforeTheLibraryWasLoadedReachesTheWrapper) {
    ASSERT_EQ(jnicpp11::Jni::getJvm(), nullptr) << "run this binary's tests in their defined order";
    std::mutex mutex;
    std::condition_variable changed;
    bool attached = false;
    bool loaded = false;
    bool controlFound = true;

    std::thread game([&] {
        JNIEnv* env = nullptr;
        ASSERT_EQ(velmora_test::jvm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr),
                  JNI_OK);
        std::unique_lock<std::mutex> lock(mutex);
        attached = true;
        changed.notify_all();
        changed.wait(lock, [&] { return loaded; });
        controlFound = plainFindClassFindsTheWrapper();
        IAP::getProductDetails("attached before the load");
        velmora_test::jvm()->DetachCurrentThread();
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return attached; });
        velmora_test::loadLibrary();
        loaded = true;
        changed.notify_all();
    }
    game.join();

    EXPECT_FALSE(controlFound);
    EXPECT_EQ(takeArrived().requests,
              std::set<std::string>{requestLine("attached before the load")});
}

class IAPThreadsLoadedTest : public ::testing::Test {
  protected:
    void SetUp() override {
        velmora_test::loadLibrary();
        velmora_test::takeRequests();
    }
};

TEST_F(IAPThreadsLoadedTest, FiftyNativeThreadsAtOnceEachReachTheWrapper) {
    constexpr int threadCount = 50;
    std::mutex mutex;
    std::condition_variable go;
    bool released = false;
    std::vector<char> controlFound(threadCount, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            {
                std::unique_lock<std::mutex> lock(mutex);
                go.wait(lock, [&] { return released; });
            }
            IAP::getProductDetails("thread " + std::to_string(t));
            // Attached by the library now; the plain lookup fails all the same.
            controlFound[t] = plainFindClassFindsTheWrapper();
        });
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
    }
    go.notify_all();
    for (std::thread& thread : threads) {
        thread.join();
    }

    const Arrived arrived = takeArrived();
    std::set<std::string> expected;
    for (int t = 0; t < threadCount; ++t) {
        expected.insert(requestLine("thread " + std::to_string(t)));
        EXPECT_FALSE(controlFound[t]) << "thread " << t;
    }
    EXPECT_EQ(arrived.requests, expected);
    EXPECT_EQ(arrived.javaThreads.size(), static_cast<std::size_t>(threadCount));
    EXPECT_TRUE(arrived.allEnded);
}

TEST_F(IAPThreadsLoadedTest, TwoHundredShortLivedThreadsLeaveTheLiveThreadCountAsItWas) {
    constexpr int threadCount = 200;
    const int liveBefore = velmora_test::liveThreadCount();
    std::set<std::string> expected;
    for (int t = 0; t < threadCount; ++t) {
        const std::string ids = "short-lived " + std::to_string(t);
        expected.insert(requestLine(ids));
        // join() returns after the thread's exit hooks, the detach among them.
        std::thread([&ids] { IAP::getProductDetails(ids); }).join();
    }
    const Arrived arrived = takeArrived();
    EXPECT_EQ(arrived.requests, expected);
    EXPECT_TRUE(arrived.allEnded);
    // The VM's own service threads may come and go; two hundred threads left
    // attached would not.
    int liveAfter = velmora_test::liveThreadCount();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (liveAfter != liveBefore && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        liveAfter = velmora_test::liveThreadCount();
    }
    EXPECT_EQ(liveAfter, liveBefore);
}

}  // namespace
