// The engine form's IAPQueuedListener, linked as a game's module links it:
// answers from many threads reach the game's listener once each, in arrival
// order, on the thread that dispatches, with their engine records copied;
// re-entry, a throwing listener and destruction leave the queue sound.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ExceptionSupport.h"
#include "VelmoraIAPFacade.h"
#include "VelmoraIAPListenerRegistration.h"
#include "VelmoraIAPQueuedListener.h"
#include "json98.h"

namespace {

using json98::Json;
using velmora::IAPQueuedListener;

// Long enough to live on the heap, so that a record kept by reference would
// be read after the pushing side freed it; with characters beyond U+FFFF.
std::string idFor(int code) {
    return "answer " + std::to_string(code) + " \xF0\x9F\x92\x8E with a text longer than a buffer";
}

// The converted characters live in a temporary that ends with this statement, so they are copied
// into the string at once.
std::string utf8(const FString& text) {
    return std::string(TCHAR_TO_UTF8(*text));
}

Json item(const char* key, const std::string& value) {
    return Json(std::map<std::string, Json>{{key, Json(value)}});
}

// The answer numbered `code`, of kind code % 4, with one record whose id is
// idFor(code); the records are gone when this returns.
void push(velmora::IAPListener& listener, int code) {
    const std::string text = "text " + std::to_string(code);
    // The kind follows from the code, so consecutive codes run through all four callbacks: 0 to 3
    // call each once, and 10 is a payment because 10 % 4 is 2.
    switch (code % 4) {
        case 0:
            listener.onGetProducts(code, text, {velmora::ProductVo(item("mItemId", idFor(code)))});
            break;
        case 1:
            listener.onGetOwnedProducts(
                code, text, {velmora::OwnedProductVo(item("mPurchaseId", idFor(code)))});
            break;
        case 2:
            listener.onPayment(code, text, velmora::PurchaseVo(item("mPurchaseId", idFor(code))));
            break;
        default:
            listener.onConsumePurchasedItems(
                code, text, {velmora::ConsumeVo(item("mPurchaseId", idFor(code)))});
    }
}

struct Delivered {
    int code;
    std::string text;
    std::string id;
    std::thread::id thread;
};

// Funnels the four callbacks into one list, so that order can be checked across kinds of answer.
class GameListener : public velmora::IAPListener {
  public:
    std::vector<Delivered> delivered;
    std::function<void(int)> hook;  // called after recording each answer

    void onGetProducts(int code, const std::string& text,
                       const std::vector<velmora::ProductVo>& list) override {
        // A list without exactly one record is kept as an empty id, which never equals
        // idFor(code), so a lost or doubled record shows up as a wrong id.
        keep(code, text, list.size() == 1 ? utf8(list[0].mItemId) : "");
    }
    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<velmora::OwnedProductVo>& list) override {
        keep(code, text, list.size() == 1 ? utf8(list[0].mPurchaseId) : "");
    }
    void onPayment(int code, const std::string& text,
                   const velmora::PurchaseVo& purchase) override {
        keep(code, text, utf8(purchase.mPurchaseId));
    }
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<velmora::ConsumeVo>& list) override {
        keep(code, text, list.size() == 1 ? utf8(list[0].mPurchaseId) : "");
    }

    std::vector<int> codes() const {
        std::vector<int> result;
        for (const Delivered& d : delivered) {
            result.push_back(d.code);
        }
        return result;
    }

  private:
    // Records before calling the hook, so an answer whose hook throws or deletes the queue still
    // counts as delivered.
    void keep(int code, const std::string& text, const std::string& id) {
        delivered.push_back({code, text, id, std::this_thread::get_id()});
        if (hook) {
            hook(code);
        }
    }
};

TEST(EngineQueuedListenerTest, AnswersFromManyThreadsAreEachDeliveredOnceInOrderOnTheGameThread) {
    constexpr int threadCount = 8;
    constexpr int perThread = 100;
    GameListener game;
    IAPQueuedListener queued(game);
    std::vector<std::thread> javaThreads;
    for (int t = 0; t < threadCount; ++t) {
        // t is copied because the loop goes on changing it; queued may be captured by reference
        // because the threads are joined before it goes out of scope. Thread t pushes codes t *
        // 100 to t * 100 + 99, so a code tells its thread: 257 came from thread 2.
        javaThreads.emplace_back([&queued, t] {
            for (int n = 0; n < perThread; ++n) {
                push(queued, t * perThread + n);
            }
        });
    }
    for (std::thread& thread : javaThreads) {
        thread.join();
    }
    // All 800 answers are still waiting: pushing only queues, and no answer is delivered before
    // dispatch.
    EXPECT_EQ(queued.pending(), static_cast<std::size_t>(threadCount * perThread));

    EXPECT_EQ(queued.dispatch(), static_cast<std::size_t>(threadCount * perThread));
    EXPECT_EQ(queued.pending(), 0u);
    std::map<int, int> lastByThread;
    std::map<int, int> times;
    for (const Delivered& d : game.delivered) {
        ++times[d.code];
        EXPECT_EQ(d.text, "text " + std::to_string(d.code));
        EXPECT_EQ(d.id, idFor(d.code));
        EXPECT_EQ(d.thread, std::this_thread::get_id());
        const int thread = d.code / perThread;
        // Order is checked within each thread, as the interleaving between threads is arbitrary.
        // The count guards the first answer of a thread: operator[] would insert 0, and code 0
        // would then fail the comparison.
        if (lastByThread.count(thread) != 0) {
            EXPECT_GT(d.code, lastByThread[thread]) << "out of order";
        }
        lastByThread[thread] = d.code;
    }
    // With 800 deliveries reported above, 800 distinct codes mean that none was lost or repeated.
    EXPECT_EQ(times.size(), static_cast<std::size_t>(threadCount * perThread));
    EXPECT_EQ(queued.dispatch(), 0u);
}

struct Reentry {
    const char* name;
    std::function<std::size_t(IAPQueuedListener&)> step;  // run inside answer 1
    // What step must return, followed by the codes that the dispatch after the current one must
    // deliver.
    std::size_t stepResult;
    std::vector<int> nextDispatch;
};

class EngineQueuedListenerReentryTest : public ::testing::TestWithParam<Reentry> {};

TEST_P(EngineQueuedListenerReentryTest, TheBatchCompletesAndLaterAnswersWaitForTheNextDispatch) {
    const Reentry& c = GetParam();
    GameListener game;
    IAPQueuedListener queued(game);
    // No row expects 99, so a hook that did not run fails the comparison below.
    std::size_t stepResult = 99;
    game.hook = [&](int code) {
        // At this point answer 0 is done, 1 is being delivered and 2 is still to come. The hook
        // stays set for the second dispatch but does nothing there, since code 10 is not 1.
        if (code == 1) {
            stepResult = c.step(queued);
        }
    };
    for (int code = 0; code < 3; ++code) {
        push(queued, code);
    }
    EXPECT_EQ(queued.dispatch(), 3u);
    EXPECT_EQ(stepResult, c.stepResult);
    // Answer 2 still arrives after the step, and an answer 10 pushed meanwhile does not join the
    // running batch.
    EXPECT_EQ(game.codes(), (std::vector<int>{0, 1, 2}));

    game.delivered.clear();
    EXPECT_EQ(queued.dispatch(), c.nextDispatch.size());
    EXPECT_EQ(game.codes(), c.nextDispatch);
}

INSTANTIATE_TEST_SUITE_P(
    FromInsideAnAnswer, EngineQueuedListenerReentryTest,
    ::testing::Values(
        Reentry{"Dispatches", [](IAPQueuedListener& q) { return q.dispatch(); }, 0, {}},
        // A store that answers synchronously, on the requesting thread.
        Reentry{"ReceivesAnAnswer",
                [](IAPQueuedListener& q) {
                    push(q, 10);
                    // Gives 1 although answer 2 has not been delivered yet: the running batch no
                    // longer counts as pending, only the new answer does.
                    return q.pending();
                },
                1,
                {10}},
        Reentry{"ReceivesAnAnswerAndDispatches",
                [](IAPQueuedListener& q) {
                    push(q, 10);
                    // Returns 0 with answer 10 waiting, because a dispatch inside a dispatch
                    // delivers nothing.
                    return q.dispatch();
                },
                0,
                {10}},
        Reentry{"LetsAnotherThreadDispatch",
                [](IAPQueuedListener& q) {
                    push(q, 10);
                    std::size_t delivered = 99;
                    // The outer dispatch cannot go on until this join returns, so the other
                    // thread's dispatch must give 0 at once; if it waited for the outer one, both
                    // would hang.
                    std::thread([&] { delivered = q.dispatch(); }).join();
                    return delivered;
                },
                0,
                {10}}),
    [](const ::testing::TestParamInfo<Reentry>& row) { return std::string(row.param.name); });

// Only where a listener can throw: the engine's Android toolchain compiles
// the game without exceptions.
#if VELMORA_HAS_EXCEPTIONS
TEST(EngineQueuedListenerTest, AnswersAfterOneWhoseListenerThrewStayQueuedAheadOfNewerOnes) {
    GameListener game;
    IAPQueuedListener queued(game);
    game.hook = [](int code) {
        if (code == 1) {
            throw std::runtime_error("game code failed");
        }
    };
    for (int code = 0; code < 4; ++code) {
        push(queued, code);
    }
    // The exception passes through dispatch to its caller. Answer 1 counts as consumed and is not
    // offered again, while 2 and 3 stay pending.
    EXPECT_THROW(queued.dispatch(), std::runtime_error);
    EXPECT_EQ(game.codes(), (std::vector<int>{0, 1}));
    EXPECT_EQ(queued.pending(), 2u);

    push(queued, 4);
    game.hook = nullptr;
    // Answers 2 and 3 left from the broken batch come first, then 4, which was pushed after the
    // throw.
    EXPECT_EQ(queued.dispatch(), 3u);
    EXPECT_EQ(game.codes(), (std::vector<int>{0, 1, 2, 3, 4}));
}
#endif  // VELMORA_HAS_EXCEPTIONS

TEST(EngineQueuedListenerTest, DestructionDropsQueuedAnswersWithoutCallingTheListener) {
    GameListener game;
    {
        // The inner block destroys the queue while the listener is still alive to show that it was
        // not called.
        IAPQueuedListener queued(game);
        for (int code = 0; code < 4; ++code) {
            push(queued, code);
        }
    }
    EXPECT_TRUE(game.delivered.empty());
}

// The engine form is the same template: destroyed by an answer its own
// dispatch delivers, it leaves the slot and that dispatch stops there; the
// registration and the last dispatch work as in the library.
TEST(EngineQueuedListenerTest, DestroyedInsideItsOwnDispatchItLeavesTheSlotAndStops) {
    GameListener game;
    // On the heap, because the hook deletes it in the middle of its own dispatch.
    IAPQueuedListener* queued = new IAPQueuedListener(game);
    velmora::IAP::setListener(queued);
    game.hook = [&](int code) {
        if (code == 1) {
            delete queued;
            queued = nullptr;
        }
    };
    for (int code = 0; code < 4; ++code) {
        push(*queued, code);
    }
    // The hook sets queued to null during the call, so the pointer is copied first; the copy
    // dangles once dispatch returns and must not be used again. The result is 2, for answers 0 and
    // 1; 2 and 3 go with the queue.
    IAPQueuedListener* const dispatching = queued;
    EXPECT_EQ(dispatching->dispatch(), 2u);
    EXPECT_EQ(queued, nullptr);
    EXPECT_EQ(game.codes(), (std::vector<int>{0, 1}));
    // Nobody called removeListener, so the queue's destruction must have emptied the slot.
    EXPECT_EQ(velmora::IAP::getListener(), nullptr);
}

TEST(EngineQueuedListenerTest, RegistrationAndLastDispatch) {
    GameListener game;
    IAPQueuedListener queued(game);
    {
        const velmora::ListenerRegistration registration(queued);
        EXPECT_EQ(velmora::IAP::getListener(), &queued);
        push(queued, 0);
        push(queued, 1);
        // Delivers what is queued and also empties the slot: the null check below runs while the
        // registration is still in scope, so its destructor cannot be the cause.
        EXPECT_EQ(queued.dispatchLast(), 2u);
        EXPECT_EQ(velmora::IAP::getListener(), nullptr);
    }
    EXPECT_EQ(game.codes(), (std::vector<int>{0, 1}));
}

}  // namespace
