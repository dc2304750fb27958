// The C interface's queued mode behind the real bridge: answers delivered by
// Java threads reach the game's C callbacks only inside its dispatch, once
// each and in order, and a queue may be destroyed from inside its own answer.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IAPCInterface.h"
#include "java_answers.h"

namespace velmora_test {
namespace {

// What a C game records: each call's kind, code, texts and thread.
struct CGame {
    struct Call {
        int kind;
        int code;
        std::string text;
        std::string json;
        std::thread::id thread;
    };
    std::mutex mutex;
    std::vector<Call> calls;
    // Run inside the answer with this code, after it is recorded.
    int hookCode = -1;
    void (*hook)(CGame& game) = nullptr;
    VelmoraIAPQueue* queue = nullptr;

    void record(int kind, int code, const char* text, size_t textSize, const char* json,
                size_t jsonSize) {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            calls.push_back({kind, code, std::string(text, textSize), std::string(json, jsonSize),
                             std::this_thread::get_id()});
        }
        if (code == hookCode && hook != nullptr) {
            hook(*this);
        }
    }
};

template <int Kind>
void onAnswer(void* context, int code, const char* text, size_t textSize, const char* json,
              size_t jsonSize) {
    static_cast<CGame*>(context)->record(Kind, code, text, textSize, json, jsonSize);
}

VelmoraIAPCallbacks tableFor(CGame& game) {
    return {VELMORA_IAP_C_VERSION, &game, onAnswer<0>, onAnswer<1>, onAnswer<2>, onAnswer<3>};
}

TEST(IAPCQueueTest, AnswersFromManyJavaThreadsReachTheCallbacksOnceEachInOrderInsideDispatch) {
    constexpr int kThreads = 16;
    constexpr int kPerThread = 100;
    CGame game;
    const VelmoraIAPCallbacks table = tableFor(game);
    VelmoraIAPQueue* queue = VelmoraIAP_createQueue(&table);
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(VelmoraIAP_setQueue(queue), 1);

    std::atomic<bool> delivered{false};
    std::thread java([&] {
        deliverFromJavaThreads(kThreads, kPerThread);
        delivered = true;
    });
    size_t dispatched = 0;
    while (!delivered) {
        dispatched += VelmoraIAP_dispatchQueue(queue);
        std::this_thread::yield();
    }
    java.join();
    // Shutdown: out of the slot, then what is still queued.
    dispatched += VelmoraIAP_dispatchLastQueue(queue);
    EXPECT_EQ(VelmoraIAP_getCallbacks(nullptr), 0);
    EXPECT_EQ(VelmoraIAP_getQueuePending(queue), 0u);
    VelmoraIAP_destroyQueue(queue);

    EXPECT_EQ(dispatched, size_t{kThreads * kPerThread});
    ASSERT_EQ(game.calls.size(), size_t{kThreads * kPerThread});
    std::vector<int> next(kThreads, 0);
    for (const CGame::Call& c : game.calls) {
        const int producer = c.code / kPerThread;
        ASSERT_GE(producer, 0);
        ASSERT_LT(producer, kThreads);
        ASSERT_EQ(c.code % kPerThread, next[producer]) << "Java thread " << producer;
        ++next[producer];
        EXPECT_EQ(c.kind, c.code % 4);
        EXPECT_EQ(c.text, std::to_string(c.code));
        EXPECT_EQ(c.json, kJsonByKind[c.code % 4]);
        EXPECT_EQ(c.thread, std::this_thread::get_id());
    }
}

// A C game that closes its store screen inside an answer: its dispatch
// returns after that answer, and the queue is out of the slot.
TEST(IAPCQueueTest, QueueDestroyedInsideItsOwnDispatchStopsThere) {
    CGame game;
    const VelmoraIAPCallbacks table = tableFor(game);
    game.queue = VelmoraIAP_createQueue(&table);
    ASSERT_NE(game.queue, nullptr);
    ASSERT_EQ(VelmoraIAP_setQueue(game.queue), 1);
    game.hookCode = 1;
    game.hook = [](CGame& g) {
        VelmoraIAP_destroyQueue(g.queue);
        g.queue = nullptr;
    };
    deliverFromJavaThreads(1, 4);
    ASSERT_EQ(VelmoraIAP_getQueuePending(game.queue), 4u);

    VelmoraIAPQueue* const dispatching = game.queue;
    EXPECT_EQ(VelmoraIAP_dispatchQueue(dispatching), 2u);
    EXPECT_EQ(game.queue, nullptr);
    ASSERT_EQ(game.calls.size(), 2u);
    EXPECT_EQ(game.calls[1].code, 1);
    EXPECT_EQ(VelmoraIAP_getCallbacks(nullptr), 0);
}

// A table without a callback for a kind drops that kind, as in direct mode;
// an unknown version makes no queue.
TEST(IAPCQueueTest, KindsWithoutACallbackAreDroppedAndUnknownVersionsRefused) {
    CGame game;
    VelmoraIAPCallbacks table = tableFor(game);
    table.onGetOwnedProducts = nullptr;
    VelmoraIAPQueue* queue = VelmoraIAP_createQueue(&table);
    ASSERT_NE(queue, nullptr);
    ASSERT_EQ(VelmoraIAP_setQueue(queue), 1);
    deliverFromJavaThreads(1, 8);
    EXPECT_EQ(VelmoraIAP_dispatchLastQueue(queue), 6u);
    VelmoraIAP_destroyQueue(queue);
    std::vector<int> codes;
    for (const CGame::Call& c : game.calls) {
        codes.push_back(c.code);
    }
    EXPECT_EQ(codes, (std::vector<int>{0, 2, 3, 4, 6, 7}));

    for (const int version : {0, VELMORA_IAP_C_VERSION + 1}) {
        table.version = version;
        EXPECT_EQ(VelmoraIAP_createQueue(&table), nullptr) << version;
    }
    EXPECT_EQ(VelmoraIAP_createQueue(nullptr), nullptr);
    EXPECT_EQ(VelmoraIAP_setQueue(nullptr), 0);
}

}  // namespace
}  // namespace velmora_test
