// The listener slot while the store's Java threads answer without pause: the
// game sets, replaces and removes its listener and destroys each one as soon
// as the call that took it out of the slot has returned. No listener may be
// called once destroyed, nor be running when it is; answers keep arriving at
// whichever listener is set. Also run under ThreadSanitizer by CI.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "answer_driver.h"
#include "answer_generator.h"

namespace {

using namespace velmora_test;

const int answeringThreads = 8;

std::vector<std::string> mixedAnswers() {
    return {velmora_test::productListAnswer(2), velmora_test::ownedListAnswer(2),
            velmora_test::paymentAnswer(), velmora_test::consumeAnswer(2)};
}

// What outlives each listener: whether it is alive, and what it saw.
struct Lifetime {
    std::atomic<bool> alive{true};
    std::atomic<int> answers{0};
    std::atomic<int> afterDestruction{0};
};

// Each call checks its listener is alive when it starts and, after a short
// stretch of work, still alive when it ends.
class LifetimeListener : public velmora::IAPListener {
  public:
    explicit LifetimeListener(Lifetime& lifetime) : life(lifetime) {}
    ~LifetimeListener() override { life.alive = false; }

    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {
        answer();
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {
        answer();
    }
    void onPayment(int, const std::string&, const velmora::PurchaseVo&) override { answer(); }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {
        answer();
    }

  private:
    void answer() {
        Lifetime& l = life;
        l.afterDestruction += !l.alive;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(20);
        while (std::chrono::steady_clock::now() < until) {
        }
        l.afterDestruction += !l.alive;
        ++l.answers;
    }

    Lifetime& life;
};

void waitForAnswers(const Lifetime& life, int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (life.answers < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
}

TEST(VmListenerTest, ListenersDestroyedRightAfterTheyLeaveTheSlotAreNeverCalledAgain) {
    ASSERT_TRUE(loadWrapper());
    const struct {
        const char* name;
        bool removeBeforeNext;  // or replace it with the next one
    } ways[] = {{"replaced by the next listener", false}, {"removed", true}};
    ASSERT_TRUE(startAnswering(answeringThreads, mixedAnswers()));
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        const int rounds = 100;
        std::vector<Lifetime> lives(rounds);
        std::unique_ptr<LifetimeListener> current;
        for (int round = 0; round < rounds; ++round) {
            auto next = std::make_unique<LifetimeListener>(lives[round]);
            if (way.removeBeforeNext) {
                velmora::IAP::removeListener();
                current.reset();
            }
            velmora::IAP::setListener(next.get());
            current = std::move(next);  // destroys the one just replaced
            waitForAnswers(lives[round], 3);
        }
        velmora::IAP::removeListener();
        current.reset();

        int afterDestruction = 0, unanswered = 0;
        for (const Lifetime& life : lives) {
            afterDestruction += life.afterDestruction;
            unanswered += life.answers == 0;
        }
        EXPECT_EQ(afterDestruction, 0);
        EXPECT_EQ(unanswered, 0) << "answers must keep reaching each new listener";
    }
    const long before = answered();
    ASSERT_TRUE(stopAnswering());
    EXPECT_GT(answered(), before);
}

// A listener that removes itself from inside an answer, on several Java
// threads at once, while the others go on answering.
TEST(VmListenerTest, ListenerRemovingItselfInsideAnswersOnManyThreadsReturnsEveryTime) {
    ASSERT_TRUE(loadWrapper());
    class SelfRemoving : public velmora::IAPListener {
      public:
        std::atomic<int> removals{0};
        void onGetProducts(int, const std::string&,
                           const std::vector<velmora::ProductVo>&) override {
            remove();
        }
        void onGetOwnedProducts(int, const std::string&,
                                const std::vector<velmora::OwnedProductVo>&) override {
            remove();
        }
        void onPayment(int, const std::string&, const velmora::PurchaseVo&) override { remove(); }
        void onConsumePurchasedItems(int, const std::string&,
                                     const std::vector<velmora::ConsumeVo>&) override {
            remove();
        }

      private:
        void remove() {
            velmora::IAP::removeListener();
            ++removals;
        }
    };
    auto listener = std::make_unique<SelfRemoving>();
    ASSERT_TRUE(startAnswering(answeringThreads, mixedAnswers()));
    for (int round = 0; round < 100; ++round) {
        const int before = listener->removals;
        velmora::IAP::setListener(listener.get());
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (listener->removals == before && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        ASSERT_GT(listener->removals, before) << "round " << round;
    }
    velmora::IAP::removeListener();
    listener.reset();
    ASSERT_TRUE(stopAnswering());
}

}  // namespace
