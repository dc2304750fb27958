// The listener slot's promise, on plain native threads: replacing or removing
// the listener returns only when no answer on another thread still uses the
// old one, without waiting for the caller's own answer, without two callers
// inside answers waiting for each other, and with later answers going to the
// new listener meanwhile.

#include "ListenerSlot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include "support/recording_listener.h"

namespace {

using velmora::IAPListener;
using velmora::ListenerSlot;
using velmora_test::RecordingListener;
using namespace std::chrono_literals;

// Long enough for a set() that should wait to have returned if it did not.
constexpr auto settle = 100ms;
// What a set() that must return is given before the test calls it stuck.
constexpr auto bound = 10s;

// A gate one thread waits at until another opens it.
class Gate {
  public:
    void open() { promise.set_value(); }
    void pass() const { future.wait(); }

  private:
    std::promise<void> promise;
    std::shared_future<void> future = promise.get_future().share();
};

// An answer in delivery on a thread of its own: it reads the listener, says
// so, and ends only when released.
class HeldDelivery {
  public:
    explicit HeldDelivery(ListenerSlot& slot, std::function<void(IAPListener*)> inside = {})
        : thread([this, &slot, inside] {
              const ListenerSlot::Delivery delivery(slot);
              seen = delivery.listener();
              started.open();
              if (inside) {
                  inside(seen);
              }
              release.pass();
          }) {
        started.pass();
    }
    ~HeldDelivery() { end(); }
    void end() {
        if (thread.joinable()) {
            release.open();
            thread.join();
        }
    }
    IAPListener* listener() const { return seen; }

  private:
    Gate started;
    Gate release;
    IAPListener* seen = nullptr;
    std::thread thread;
};

std::future<void> setLater(ListenerSlot& slot, IAPListener* listener) {
    return std::async(std::launch::async, [&slot, listener] { slot.set(listener); });
}

TEST(ListenerSlotTest, SetWaitsForAnAnswerOnAnotherThreadStillUsingTheOldListener) {
    RecordingListener first, second;
    for (IAPListener* next :
         {static_cast<IAPListener*>(&second), static_cast<IAPListener*>(nullptr)}) {
        SCOPED_TRACE(next ? "replaced" : "removed");
        ListenerSlot slot;
        slot.set(&first);
        HeldDelivery held(slot);
        ASSERT_EQ(held.listener(), &first);

        std::future<void> set = setLater(slot, next);
        EXPECT_EQ(set.wait_for(settle), std::future_status::timeout);
        EXPECT_EQ(slot.get(), next) << "the new listener is in place during the wait";
        held.end();
        EXPECT_EQ(set.wait_for(bound), std::future_status::ready);
    }
}

TEST(ListenerSlotTest, AnswersStartedDuringTheWaitGetTheNewListenerAndDoNotProlongIt) {
    RecordingListener first, second;
    ListenerSlot slot;
    slot.set(&first);
    HeldDelivery held(slot);
    std::future<void> set = setLater(slot, &second);
    while (slot.get() != &second) {
        std::this_thread::yield();
    }

    // An answer that starts now and is still running when the old one ends.
    HeldDelivery later(slot);
    EXPECT_EQ(later.listener(), &second);
    std::atomic<bool> flowing{true};
    std::atomic<int> toNew{0}, toOld{0};
    std::thread stream([&] {
        while (flowing) {
            const ListenerSlot::Delivery delivery(slot);
            ++(delivery.listener() == &second ? toNew : toOld);
            std::this_thread::yield();
        }
    });
    EXPECT_EQ(set.wait_for(settle), std::future_status::timeout);
    held.end();
    EXPECT_EQ(set.wait_for(bound), std::future_status::ready);
    flowing = false;
    stream.join();
    EXPECT_GT(toNew.load(), 0);
    EXPECT_EQ(toOld.load(), 0);
}

TEST(ListenerSlotTest, SetFromInsideAnAnswerDoesNotWaitForThatAnswerNorForNestedOnes) {
    RecordingListener first;
    ListenerSlot slot;
    slot.set(&first);
    std::future<void> done = std::async(std::launch::async, [&] {
        const ListenerSlot::Delivery outer(slot);
        const ListenerSlot::Delivery inner(slot);  // an answer delivered during a request
        slot.set(nullptr);
        slot.set(&first);
    });
    EXPECT_EQ(done.wait_for(bound), std::future_status::ready);
}

TEST(ListenerSlotTest, TwoAnswersRemovingTheListenerAtOnceOnTwoThreadsBothReturn) {
    RecordingListener first;
    ListenerSlot slot;
    slot.set(&first);
    std::promise<void> bothInside[2];
    std::shared_future<void> ready[2] = {bothInside[0].get_future().share(),
                                         bothInside[1].get_future().share()};
    auto removeFromInside = [&](int self) {
        return std::async(std::launch::async, [&, self] {
            const ListenerSlot::Delivery delivery(slot);
            bothInside[self].set_value();
            ready[1 - self].wait();
            slot.set(nullptr);
        });
    };
    std::future<void> a = removeFromInside(0);
    std::future<void> b = removeFromInside(1);
    EXPECT_EQ(a.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(b.wait_for(bound), std::future_status::ready);
}

// A set() from outside any answer waits also for an answer that is itself
// waiting inside a set(): that answer goes on using its listener afterwards.
TEST(ListenerSlotTest, SetFromOutsideWaitsForAnAnswerThatIsWaitingInsideASet) {
    RecordingListener first, second;
    ListenerSlot slot;
    slot.set(&first);
    HeldDelivery blocker(slot);
    std::promise<void> inside;
    std::atomic<bool> answerDone{false};
    std::future<void> waitingAnswer = std::async(std::launch::async, [&] {
        const ListenerSlot::Delivery delivery(slot);
        inside.set_value();
        slot.set(&second);  // waits for blocker
        std::this_thread::sleep_for(settle);
        answerDone = true;
    });
    inside.get_future().wait();
    std::future<void> outside = setLater(slot, nullptr);
    EXPECT_EQ(outside.wait_for(settle), std::future_status::timeout);
    blocker.end();
    EXPECT_EQ(outside.wait_for(bound), std::future_status::ready);
    EXPECT_TRUE(answerDone) << "returned while an answer still used its listener";
    EXPECT_EQ(waitingAnswer.wait_for(bound), std::future_status::ready);
}

TEST(ListenerSlotTest, AnswerWithoutAListenerHoldsUpNothing) {
    ListenerSlot slot;
    HeldDelivery held(slot);
    EXPECT_EQ(held.listener(), nullptr);
    RecordingListener first;
    std::future<void> set = setLater(slot, &first);
    EXPECT_EQ(set.wait_for(bound), std::future_status::ready);
    EXPECT_EQ(slot.get(), &first);
}

}  // namespace
