// The sandbox's VM destroyed while worker threads are in the middle of
// requests, back to back, so that each is caught in some phase of one
// (attaching, setting the game's exception aside, finding the wrapper, inside
// the Java call, releasing references). Every worker must return: a request
// that had begun completes, and one begun after returns without the VM. Its
// own process: a VM is created once per process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "VelmoraSandbox.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(SandboxRequestsInFlightTest, WorkersInTheMiddleOfRequestsReturnWhenTheVmIsDestroyed) {
    velmora::sandbox::SandboxVm::Options options;
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> vm =
        velmora::sandbox::SandboxVm::start(options, error);
    ASSERT_TRUE(vm) << error;

    const int count = 8;
    std::atomic<bool> stop{false};
    std::atomic<int> requesting{0};
    std::atomic<int> ended{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < count; ++i) {
        workers.emplace_back([&, i] {
            requesting.fetch_add(1);
            for (unsigned long n = 0; !stop.load(); ++n) {
                switch ((n + static_cast<unsigned long>(i)) % 3) {
                    case 0:
                        velmora::IAP::getProductDetails("gems_100");
                        break;
                    case 1:
                        velmora::IAP::getOwnedList("all");
                        break;
                    default:
                        velmora::IAP::setOperationMode(0);
                        break;
                }
            }
            ended.fetch_add(1);
        });
    }
    while (requesting.load() < count) {
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(50ms);
    vm.reset();
    // Past the destruction every request is a no-op; the workers are told to
    // stop and must all get out of the one they are in.
    std::this_thread::sleep_for(20ms);
    stop.store(true);
    const Clock::time_point until = Clock::now() + 5s;
    while (ended.load() < count && Clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(ended.load(), count) << count - ended.load() << " workers never returned";
    for (std::thread& t : workers) {
        t.join();
    }
}

}  // namespace
