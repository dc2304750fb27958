// Every way of leaving the listener slot, raced against every way of filling
// it, on two threads at once: the one that leaves must never take out what the
// other set, in whichever order the two land, and the slot never holds the C
// listener without its table.

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "IAP.h"
#include "IAPCInterface.h"
#include "IAPQueuedListener.h"
#include "ListenerRegistration.h"
#include "support/recording_listener.h"

namespace velmora_test {
namespace {

using velmora::IAP;

const int trials = 20000;

// Two threads meet at each trial's start, so that their steps overlap.
class Meeting {
  public:
    void await(int round) {
        if (arrived.fetch_add(1, std::memory_order_acq_rel) % 2 == 1) {
            reached.store(round, std::memory_order_release);
            return;
        }
        while (reached.load(std::memory_order_acquire) < round) {
            std::this_thread::yield();
        }
    }

  private:
    std::atomic<int> arrived{0};
    std::atomic<int> reached{-1};
};

void ignore(void*, int, const char*, size_t, const char*, size_t) {}

VelmoraIAPCallbacks table(void* context) {
    VelmoraIAPCallbacks callbacks;
    callbacks.version = VELMORA_IAP_C_VERSION;
    callbacks.context = context;
    callbacks.onGetProducts = ignore;
    callbacks.onGetOwnedProducts = ignore;
    callbacks.onPayment = ignore;
    callbacks.onConsumePurchasedItems = ignore;
    return callbacks;
}

// The context of the C table the slot holds; null when it holds none.
void* registeredContext() {
    VelmoraIAPCallbacks held;
    return VelmoraIAP_getCallbacks(&held) != 0 ? held.context : nullptr;
}

// One trial's state: what leaves, what fills, and whatever the leaving side
// owns.
struct Trial {
    RecordingListener game;
    RecordingListener other;
    int otherContext = 0;
    velmora::ListenerRegistration* registration = nullptr;
    velmora::IAPQueuedListener* queued = nullptr;
    VelmoraIAPQueue* queue = nullptr;
    VelmoraIAPQueue* otherQueue = nullptr;
};

struct Leaver {
    const char* name;
    void (*enter)(Trial&);  // before the trial, on the main thread
    void (*leave)(Trial&);  // raced
};

struct Filler {
    const char* name;
    void (*fill)(Trial&);         // raced
    bool (*holds)(const Trial&);  // afterwards: the slot holds what fill set
    void (*clear)(Trial&);
};

const Leaver leavers[] = {
    {"RegistrationDestroyed",
     [](Trial& t) { t.registration = new velmora::ListenerRegistration(t.game); },
     [](Trial& t) { delete t.registration; }},
    {"QueuedListenerDestroyed",
     [](Trial& t) {
         t.queued = new velmora::IAPQueuedListener(t.game);
         IAP::setListener(t.queued);
     },
     [](Trial& t) { delete t.queued; }},
    {"QueueDestroyed",
     [](Trial& t) {
         const VelmoraIAPCallbacks callbacks = table(&t.game);
         t.queue = VelmoraIAP_createQueue(&callbacks);
         VelmoraIAP_setQueue(t.queue);
     },
     [](Trial& t) {
         VelmoraIAP_destroyQueue(t.queue);
         t.queue = nullptr;
     }},
    {"QueueDispatchedLast",
     [](Trial& t) {
         const VelmoraIAPCallbacks callbacks = table(&t.game);
         t.queue = VelmoraIAP_createQueue(&callbacks);
         VelmoraIAP_setQueue(t.queue);
     },
     [](Trial& t) { VelmoraIAP_dispatchLastQueue(t.queue); }},
};

const Filler fillers[] = {
    {"SetListener", [](Trial& t) { IAP::setListener(&t.other); },
     [](const Trial& t) { return IAP::getListener() == &t.other; },
     [](Trial&) { IAP::removeListener(); }},
    {"SetCallbacks",
     [](Trial& t) {
         const VelmoraIAPCallbacks callbacks = table(&t.otherContext);
         VelmoraIAP_setCallbacks(&callbacks);
     },
     [](const Trial& t) {
         return registeredContext() == static_cast<const void*>(&t.otherContext);
     },
     [](Trial&) { VelmoraIAP_removeCallbacks(); }},
    {"SetQueue", [](Trial& t) { VelmoraIAP_setQueue(t.otherQueue); },
     [](const Trial& t) { return registeredContext() == static_cast<void*>(t.otherQueue); },
     [](Trial&) { VelmoraIAP_removeCallbacks(); }},
};

struct Pair {
    const Leaver* leaver;
    const Filler* filler;
};

void PrintTo(const Pair& row, std::ostream* out) {
    *out << row.leaver->name << "Against" << row.filler->name;
}

std::vector<Pair> pairs() {
    std::vector<Pair> all;
    for (const Leaver& l : leavers) {
        for (const Filler& f : fillers) {
            all.push_back(Pair{&l, &f});
        }
    }
    return all;
}

class SlotRaceTest : public ::testing::TestWithParam<Pair> {};

TEST_P(SlotRaceTest, WhatIsSetMeanwhileStays) {
    const Pair& pair = GetParam();
    const VelmoraIAPCallbacks otherTable = table(nullptr);
    Meeting meeting;
    Trial* current = nullptr;
    std::atomic<int> started{-1};
    std::atomic<int> done{-1};
    std::thread filler([&] {
        for (int i = 0; i < trials; ++i) {
            while (started.load(std::memory_order_acquire) < i) {
                std::this_thread::yield();
            }
            meeting.await(i);
            pair.filler->fill(*current);
            done.store(i, std::memory_order_release);
        }
    });
    int lost = 0;
    const char* firstLoss = nullptr;
    for (int i = 0; i < trials; ++i) {
        Trial trial;
        trial.otherQueue = VelmoraIAP_createQueue(&otherTable);
        pair.leaver->enter(trial);
        current = &trial;
        started.store(i, std::memory_order_release);
        meeting.await(i);
        pair.leaver->leave(trial);
        while (done.load(std::memory_order_acquire) < i) {
            std::this_thread::yield();
        }
        if (!pair.filler->holds(trial)) {
            ++lost;
            firstLoss = IAP::getListener() == nullptr ? "the slot is empty"
                                                      : "the slot holds something else";
        }
        pair.filler->clear(trial);
        if (trial.queue != nullptr) {
            VelmoraIAP_destroyQueue(trial.queue);
        }
        VelmoraIAP_destroyQueue(trial.otherQueue);
    }
    filler.join();
    EXPECT_EQ(lost, 0) << "lost in " << lost << " of " << trials
                       << " trials; the last: " << (firstLoss != nullptr ? firstLoss : "");
    EXPECT_EQ(IAP::getListener(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachLeaverAgainstEachFiller, SlotRaceTest, ::testing::ValuesIn(pairs()),
                         [](const ::testing::TestParamInfo<Pair>& row) {
                             return std::string(row.param.leaver->name) + "Against" +
                                    row.param.filler->name;
                         });

// The C table and the C listener change as one: removeCallbacks racing
// setCallbacks leaves the slot empty or holding the whole new table, never
// the C listener with no table (answers dropped although setCallbacks said 1).
TEST(SlotRaceTest, RemoveCallbacksAgainstSetCallbacksNeverLeavesHalfAPair) {
    int context = 0;
    const VelmoraIAPCallbacks callbacks = table(&context);
    Meeting meeting;
    std::atomic<int> done{-1};
    std::thread setter([&] {
        for (int i = 0; i < trials; ++i) {
            meeting.await(i);
            EXPECT_EQ(VelmoraIAP_setCallbacks(&callbacks), 1);
            done.store(i, std::memory_order_release);
        }
    });
    int halfSet = 0;
    for (int i = 0; i < trials; ++i) {
        meeting.await(i);
        VelmoraIAP_removeCallbacks();
        while (done.load(std::memory_order_acquire) < i) {
            std::this_thread::yield();
        }
        const bool listenerSet = IAP::getListener() != nullptr;
        const bool tableHeld = registeredContext() == static_cast<void*>(&context);
        if (listenerSet != tableHeld) {
            ++halfSet;
        }
        VelmoraIAP_removeCallbacks();
    }
    setter.join();
    EXPECT_EQ(halfSet, 0) << "half set in " << halfSet << " of " << trials << " trials";
}

}  // namespace
}  // namespace velmora_test
