// The sandbox's VM shut down as a desktop game shuts it down: after the
// game's last request, while worker threads that made requests still live
// (busy, idle, or parked in a condition variable). The library attached those threads,
// so it must not hold the VM's destruction up; each worker's next request is
// then a no-op. Its own process: a VM is created once per process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "VelmoraSandbox.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// How the game's workers wait after their first request.
class Workers {
  public:
    // One request, then busy with the game's own work, one more request
    // when released.
    void startBusy() {
        threads.emplace_back([this] {
            velmora::IAP::getOwnedList("busy");
            started.fetch_add(1);
            unsigned long work = 0;
            while (!released.load()) {
                ++work;
            }
            velmora::IAP::getOwnedList("busy, after " + std::to_string(work));
            ended.fetch_add(1);
        });
    }
    // One request, then a sleep loop, one more request when released.
    void startIdle() {
        threads.emplace_back([this] {
            velmora::IAP::getOwnedList("idle");
            started.fetch_add(1);
            while (!released.load()) {
                std::this_thread::sleep_for(5ms);
            }
            velmora::IAP::getOwnedList("idle, after");
            ended.fetch_add(1);
        });
    }
    // One request, then parked in a condition variable.
    void startParked() {
        threads.emplace_back([this] {
            velmora::IAP::getProductDetails("parked");
            started.fetch_add(1);
            {
                std::unique_lock<std::mutex> lock(mutex);
                wake.wait(lock, [this] { return released.load(); });
            }
            velmora::IAP::getProductDetails("parked, after");
            ended.fetch_add(1);
        });
    }

    void release() {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            released.store(true);
        }
        wake.notify_all();
    }

    // Whether all ended within the timeout; joined if so.
    bool endWithin(std::chrono::milliseconds timeout) {
        const Clock::time_point until = Clock::now() + timeout;
        while (ended.load() < static_cast<int>(threads.size()) && Clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
        if (ended.load() < static_cast<int>(threads.size())) {
            return false;
        }
        for (std::thread& t : threads) {
            t.join();
        }
        threads.clear();
        return true;
    }

    std::atomic<int> started{0};

  private:
    std::vector<std::thread> threads;
    std::atomic<bool> released{false};
    std::atomic<int> ended{0};
    std::mutex mutex;
    std::condition_variable wake;
};

TEST(SandboxShutdownTest, TheVmShutsDownWithinASecondWhileWorkersThatMadeRequestsLive) {
    velmora::sandbox::SandboxVm::Options options;
    options.checkJni = true;
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> vm =
        velmora::sandbox::SandboxVm::start(options, error);
    ASSERT_TRUE(vm) << error;

    Workers workers;
    for (int i = 0; i < 2; ++i) {
        workers.startBusy();
        workers.startIdle();
        workers.startParked();
    }
    while (workers.started.load() < 6) {
        std::this_thread::sleep_for(5ms);
    }
    // Destroyed at once: the store's thread delivers the answers due (150 ms)
    // and lingers for 50 ms before it ends, and the destruction waits for it,
    // workers or not. Past that, what remains is the VM's own shutdown, which
    // waits about 300 ms for threads in native code (the idle workers among
    // them) and must not wait for the workers to end.

    // Should the destruction wait for the workers, they are let go after a
    // while, so that the test ends and reports the time it took.
    std::atomic<bool> destroyed{false};
    std::thread watchdog([&] {
        const Clock::time_point until = Clock::now() + 5s;
        while (!destroyed.load() && Clock::now() < until) {
            std::this_thread::sleep_for(10ms);
        }
        workers.release();
    });
    const Clock::time_point before = Clock::now();
    vm.reset();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - before).count();
    destroyed.store(true);
    watchdog.join();

    EXPECT_LT(took, 1000) << "milliseconds to destroy the VM";
    // Their next requests find no VM and do nothing.
    EXPECT_TRUE(workers.endWithin(5s));
}

}  // namespace
