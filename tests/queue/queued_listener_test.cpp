#include "IAPQueuedListener.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "answer_kinds.h"
#include "support/allocation_injector.h"

namespace velmora_test {
namespace {

using velmora::ConsumeVo;
using velmora::IAP;
using velmora::IAPListener;
using velmora::IAPQueuedListener;
using velmora::OwnedProductVo;
using velmora::ProductVo;
using velmora::PurchaseVo;
using Delivered = RecordingListener::Call;

// Long enough to live on the heap, so that a record copied by reference would
// be read after the pushing side freed it.
std::string idFor(int code, int index) {
    return "record " + std::to_string(index) + " of answer " + std::to_string(code) +
           " with a text longer than any small-string buffer";
}

std::string textFor(int code) {
    return "text of answer " + std::to_string(code) + " kept by copy";
}

std::vector<std::string> idsFor(int code) {
    const int count = kindOf(code) == RecordingListener::payment ? 1 : code % 3;  // empty lists too
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back(idFor(code, i));
    }
    return ids;
}

// A budget of n lets n allocations succeed and fails every later one; a
// negative budget fails none.
AllocationInjector::Mode modeOf(int budget) {
    return budget < 0 ? AllocationInjector::Mode::CountOnly
                      : AllocationInjector::Mode::FailEveryOneAfter;
}

// Gives `listener` the answer numbered `code`, of the kind code % 4, as the
// bridge does: the records are the caller's and are gone when this returns.
// A budget makes the allocations inside the listener call fail after that many.
void push(IAPListener& listener, int code, int budget = -1) {
    const std::vector<std::string> ids = idsFor(code);
    const std::string text = textFor(code);
    const json98::Json empty;
    switch (kindOf(code)) {
        case RecordingListener::products: {
            std::vector<ProductVo> records;
            for (const std::string& id : ids) {
                records.emplace_back(empty);
                records.back().mItemId = id;
            }
            const AllocationInjector b(modeOf(budget), budget);
            listener.onGetProducts(code, text, records);
            break;
        }
        case RecordingListener::owned: {
            std::vector<OwnedProductVo> records;
            for (const std::string& id : ids) {
                records.emplace_back(empty);
                records.back().mPassThroughParam = id;
            }
            const AllocationInjector b(modeOf(budget), budget);
            listener.onGetOwnedProducts(code, text, records);
            break;
        }
        case RecordingListener::payment: {
            PurchaseVo record(empty);
            record.mPaymentId = ids.front();
            const AllocationInjector b(modeOf(budget), budget);
            listener.onPayment(code, text, record);
            break;
        }
        case RecordingListener::consume: {
            std::vector<ConsumeVo> records;
            for (const std::string& id : ids) {
                records.emplace_back(empty);
                records.back().mPurchaseId = id;
            }
            const AllocationInjector b(modeOf(budget), budget);
            listener.onConsumePurchasedItems(code, text, records);
            break;
        }
    }
}

void expectAnswer(const Delivered& d, int code) {
    EXPECT_EQ(d.code, code);
    EXPECT_EQ(d.slot, kindOf(code));
    EXPECT_EQ(d.text, textFor(code));
    EXPECT_EQ(d.ids(), idsFor(code));
}

TEST(QueuedListenerTest, AnswersFromManyThreadsAreEachDeliveredOnceInOrderOnTheDispatchingThread) {
    constexpr int kThreads = 32;
    constexpr int kPerThread = 200;
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);

    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            ++ready;
            while (!go) {
                std::this_thread::yield();
            }
            for (int n = 0; n < kPerThread; ++n) {
                push(queued, t * kPerThread + n);
            }
            ++finished;
        });
    }
    while (ready < kThreads) {
        std::this_thread::yield();
    }
    go = true;
    std::size_t dispatched = 0;
    while (finished < kThreads) {
        dispatched += queued.dispatch();
    }
    for (std::thread& p : producers) {
        p.join();
    }
    dispatched += queued.dispatch();

    EXPECT_EQ(dispatched, std::size_t{kThreads * kPerThread});
    EXPECT_EQ(queued.pending(), 0u);
    ASSERT_EQ(recorder.calls().size(), std::size_t{kThreads * kPerThread});
    std::vector<int> next(kThreads, 0);
    for (const Delivered& d : recorder.calls()) {
        const int producer = d.code / kPerThread;
        ASSERT_GE(producer, 0);
        ASSERT_LT(producer, kThreads);
        ASSERT_EQ(d.code % kPerThread, next[producer]) << "producer " << producer;
        ++next[producer];
        expectAnswer(d, d.code);
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }
}

TEST(QueuedListenerTest, DispatchWithNothingQueuedDeliversNothing) {
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);
    EXPECT_EQ(queued.pending(), 0u);
    EXPECT_EQ(queued.dispatch(), 0u);
    EXPECT_TRUE(recorder.calls().empty());

    for (int code = 0; code < 8; ++code) {
        push(queued, code);
    }
    EXPECT_EQ(queued.pending(), 8u);
    EXPECT_EQ(queued.dispatch(), 8u);
    EXPECT_EQ(queued.pending(), 0u);
    EXPECT_EQ(queued.dispatch(), 0u);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(QueuedListenerTest, DestructionDropsQueuedAnswersWithoutCallingTheListener) {
    RecordingListener recorder;
    {
        IAPQueuedListener queued(recorder);
        for (int code = 0; code < 6; ++code) {
            push(queued, code);
        }
        EXPECT_EQ(queued.pending(), 6u);
    }
    EXPECT_TRUE(recorder.calls().empty());
}

// A game that closes its store screen inside an answer: the queue is
// destroyed by the answer its own dispatch delivers, registered or not, and
// from a nested dispatch too. The dispatch returns after that answer without
// touching the queue again; the answers after it are dropped.
struct DestroyedInside {
    const char* name;
    bool registered;
    bool fromNestedDispatch;
};

// GoogleTest would print the row's bytes, padding included.
void PrintTo(const DestroyedInside& row, std::ostream* out) {
    *out << row.name;
}

class QueuedListenerDestroyedInsideItsDispatchTest
    : public ::testing::TestWithParam<DestroyedInside> {};

TEST_P(QueuedListenerDestroyedInsideItsDispatchTest, DispatchStopsAfterThatAnswer) {
    const DestroyedInside& c = GetParam();
    RecordingListener recorder;
    RecordingListener other;
    IAPQueuedListener* queued = new IAPQueuedListener(recorder);
    IAP::setListener(c.registered ? static_cast<IAPListener*>(queued) : &other);
    recorder.hookCode = 1;
    recorder.hook = [&] {
        if (c.fromNestedDispatch) {
            EXPECT_EQ(queued->dispatch(), 0u);
        }
        delete queued;
        queued = nullptr;
    };
    for (int code = 0; code < 4; ++code) {
        push(*queued, code);
    }

    IAPQueuedListener* const dispatching = queued;
    EXPECT_EQ(dispatching->dispatch(), 2u);
    EXPECT_EQ(queued, nullptr);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{0, 1}));
    // Registered, it left the slot; otherwise the game's other listener stays.
    EXPECT_EQ(IAP::getListener(), c.registered ? nullptr : &other);
    IAP::removeListener();
}

INSTANTIATE_TEST_SUITE_P(ByTheAnswer, QueuedListenerDestroyedInsideItsDispatchTest,
                         ::testing::Values(DestroyedInside{"Registered", true, false},
                                           DestroyedInside{"NotRegistered", false, false},
                                           DestroyedInside{"RegisteredAfterANestedDispatch", true,
                                                           true}),
                         [](const ::testing::TestParamInfo<DestroyedInside>& row) {
                             return std::string(row.param.name);
                         });

// Destroyed while registered, it takes itself out of the slot (no answer can
// reach the freed object); a listener registered since is left alone.
TEST(QueuedListenerTest, DestructionLeavesTheSlotOnlyWhenItIsTheRegisteredListener) {
    RecordingListener recorder;
    {
        IAPQueuedListener queued(recorder);
        IAP::setListener(&queued);
    }
    EXPECT_EQ(IAP::getListener(), nullptr);

    RecordingListener later;
    {
        IAPQueuedListener queued(recorder);
        IAP::setListener(&queued);
        IAP::setListener(&later);
    }
    EXPECT_EQ(IAP::getListener(), &later);
    IAP::removeListener();
}

// The last dispatch at shutdown: out of the slot first, so nothing can arrive
// after it, then everything still queued, in order.
TEST(QueuedListenerTest, LastDispatchLeavesTheSlotAndDeliversEverythingStillQueued) {
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);
    IAP::setListener(&queued);
    for (int code = 0; code < 5; ++code) {
        push(queued, code);
    }

    EXPECT_EQ(queued.dispatchLast(), 5u);
    EXPECT_EQ(IAP::getListener(), nullptr);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{0, 1, 2, 3, 4}));
    for (const Delivered& d : recorder.calls()) {
        expectAnswer(d, d.code);
    }
}

// What the wrapped listener does from inside the second of three delivered
// answers; it must neither deadlock nor disturb the order.
struct Reentry {
    const char* name;
    std::size_t (*step)(IAPQueuedListener& queued);
    std::size_t stepResult;
    std::size_t pendingAfter;    // after the first dispatch
    std::vector<int> secondRun;  // what the next dispatch delivers
};

class QueuedListenerReentryTest : public ::testing::TestWithParam<Reentry> {};

TEST_P(QueuedListenerReentryTest, BatchCompletesAndLaterAnswersWaitForTheNextDispatch) {
    const Reentry& c = GetParam();
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);
    std::size_t stepResult = 99;
    recorder.hookCode = 1;
    recorder.hook = [&] { stepResult = c.step(queued); };
    for (int code = 0; code < 3; ++code) {
        push(queued, code);
    }

    EXPECT_EQ(queued.dispatch(), 3u);
    EXPECT_EQ(stepResult, c.stepResult);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(queued.pending(), c.pendingAfter);

    recorder.clear();
    EXPECT_EQ(queued.dispatch(), c.secondRun.size());
    EXPECT_EQ(recorder.codes(), c.secondRun);
    for (const Delivered& d : recorder.calls()) {
        expectAnswer(d, d.code);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FromInsideAnAnswer, QueuedListenerReentryTest,
    ::testing::Values(
        Reentry{"ReadsPending", [](IAPQueuedListener& q) { return q.pending(); }, 0, 0, {}},
        // A store that answers a request synchronously, on the requesting thread.
        Reentry{"ReceivesAnAnswer",
                [](IAPQueuedListener& q) {
                    push(q, 10);
                    push(q, 11);
                    return q.pending();
                },
                2,
                2,
                {10, 11}},
        Reentry{"Dispatches", [](IAPQueuedListener& q) { return q.dispatch(); }, 0, 0, {}},
        Reentry{"ReceivesAnAnswerAndDispatches",
                [](IAPQueuedListener& q) {
                    push(q, 10);
                    return q.dispatch();
                },
                0,
                1,
                {10}},
        Reentry{"LetsAnotherThreadDispatch",
                [](IAPQueuedListener& q) {
                    push(q, 10);
                    std::size_t delivered = 99;
                    std::thread([&] { delivered = q.dispatch(); }).join();
                    return delivered;
                },
                0,
                1,
                {10}}),
    [](const ::testing::TestParamInfo<Reentry>& row) { return std::string(row.param.name); });

TEST(QueuedListenerTest, AnswersAfterOneWhoseListenerThrewStayQueuedAheadOfNewerOnes) {
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);
    recorder.hookCode = 1;
    recorder.hook = [] { throw std::runtime_error("game code failed"); };
    for (int code = 0; code < 4; ++code) {
        push(queued, code);
    }

    EXPECT_THROW(queued.dispatch(), std::runtime_error);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(queued.pending(), 2u);

    push(queued, 4);
    recorder.hook = nullptr;
    EXPECT_EQ(queued.dispatch(), 3u);
    EXPECT_EQ(recorder.codes(), (std::vector<int>{0, 1, 2, 3, 4}));
}

// Every allocation the queueing makes is failed in turn: each failure drops
// that answer without an exception (which would end the process, the
// operations being noexcept) and without leaking, until one fits the budget.
TEST(QueuedListenerTest, AnswerWhoseCopyRunsOutOfMemoryIsDroppedWithoutThrowing) {
    if (!AllocationInjector::takesEffect()) {
        GTEST_SKIP() << "allocation failure cannot be injected here";
    }
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);
    const int codes[] = {4, 5, 6, 7};  // one of each kind, every list with records
    for (int code : codes) {
        SCOPED_TRACE(code);
        int budget = 0;
        for (; budget < 64 && queued.pending() == 0; ++budget) {
            push(queued, code, budget);
        }
        EXPECT_GT(budget, 1) << "no allocation failed";
        ASSERT_EQ(queued.pending(), 1u);
        EXPECT_EQ(queued.dispatch(), 1u);
        ASSERT_FALSE(recorder.calls().empty());
        expectAnswer(recorder.calls().back(), code);
    }
    EXPECT_EQ(recorder.codes(), (std::vector<int>{4, 5, 6, 7}));
}

}  // namespace
}  // namespace velmora_test
