// The queueing listener behind the real bridge: answers delivered by many Java
// threads through libVelmoraIAP's native methods reach the game's listener on
// the thread that dispatches them.

#include <jni.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "IAPCInterface.h"
#include "IAPQueuedListener.h"
#include "ListenerRegistration.h"
#include "answer_kinds.h"
#include "java_answers.h"
#include "jnicpp11/JavaArray.h"
#include "jnicpp11/MethodSignature.h"
#include "support/jvm_test_environment.h"

namespace velmora_test {
namespace {

using velmora::IAP;
using velmora::IAPQueuedListener;
using velmora::ListenerRegistration;
using Delivered = RecordingListener::Call;

TEST(QueuedListenerBridgeTest,
     AnswersFromManyJavaThreadsAreEachDeliveredOnceOnTheDispatchingThread) {
    // 1600 answers in all. The code tells where an answer came from: 1234 is from thread 1234 / 50
    // = 24, at position 1234 % 50 = 34, and of kind 1234 % 4 = 2.
    constexpr int kThreads = 32;
    constexpr int kPerThread = 50;
    RecordingListener recorder;
    IAPQueuedListener queued(recorder);
    IAP::setListener(&queued);
    // A request from inside a delivered answer, on the dispatching thread.
    recorder.hookCode = 0;
    // Code 0 occurs once among the answers, so exactly one request is expected at the end of the
    // test.
    recorder.hook = [] { IAP::getProductDetails("requested from inside an answer"); };

    std::atomic<bool> delivered{false};
    std::thread java([&] {
        // The helper attaches this plain thread to the VM itself. A failed ASSERT in it returns
        // from the helper only, so the flag is still set and the loop below still ends.
        deliverFromJavaThreads(kThreads, kPerThread);
        delivered = true;
    });
    std::size_t dispatched = 0;
    // Dispatching runs alongside the deliveries, so the queue is filled and emptied at the same
    // time.
    while (!delivered) {
        dispatched += queued.dispatch();
        std::this_thread::yield();
    }
    java.join();
    // Answers may have been queued between the loop's last dispatch and the setting of the flag.
    // After the join no more can come, so this call takes the rest.
    dispatched += queued.dispatch();
    IAP::removeListener();

    EXPECT_EQ(dispatched, std::size_t{kThreads * kPerThread});
    ASSERT_EQ(recorder.calls().size(), std::size_t{kThreads * kPerThread});
    // next[p] is the position expected next from thread p. Order is checked within each thread
    // only, since the threads interleave freely.
    std::vector<int> next(kThreads, 0);
    for (const Delivered& d : recorder.calls()) {
        const int producer = d.code / kPerThread;
        ASSERT_GE(producer, 0);
        ASSERT_LT(producer, kThreads);
        // A lost, repeated or swapped answer breaks its thread's count here.
        ASSERT_EQ(d.code % kPerThread, next[producer]) << "Java thread " << producer;
        ++next[producer];
        EXPECT_EQ(d.slot, kindOf(d.code));
        EXPECT_EQ(d.text, std::to_string(d.code));
        EXPECT_EQ(d.ids(), kIdsByKind[d.code % 4]) << "answer " << d.code;
        EXPECT_EQ(d.thread, std::this_thread::get_id());
    }

    JNIEnv* env = velmora_test::mainEnv();
    jclass probe = velmora_test::findAppClass(env, kProbe);
    ASSERT_FALSE(clearedException(env));
    // The null array and the false supply only types: a method that takes a boolean and returns an
    // array of strings. The value passed is the JNI_FALSE of the call below.
    const std::string descriptor = jnicpp11::MethodSignature::getSigned(
        jnicpp11::JavaArray<jnicpp11::JavaObject>::null("java/lang/String").getTypeSignature(),
        false);
    jmethodID take = env->GetStaticMethodID(probe, "takeRequests", descriptor.c_str());
    ASSERT_FALSE(clearedException(env));
    auto lines = static_cast<jobjectArray>(env->CallStaticObjectMethod(probe, take, JNI_FALSE));
    // The exception is checked before the result, so that a throw is printed and cleared rather
    // than showing up as a mere null.
    ASSERT_FALSE(clearedException(env));
    ASSERT_NE(lines, nullptr);
    std::vector<std::string> requests;
    for (jsize i = 0; i < env->GetArrayLength(lines); ++i) {
        auto line = static_cast<jstring>(env->GetObjectArrayElement(lines, i));
        const char* chars = env->GetStringUTFChars(line, nullptr);
        // Copied into the vector before the VM's characters are released.
        requests.emplace_back(chars);
        env->ReleaseStringUTFChars(line, chars);
        env->DeleteLocalRef(line);
    }
    env->DeleteLocalRef(lines);
    env->DeleteLocalRef(probe);
    EXPECT_EQ(requests,
              std::vector<std::string>{R"(getProductDetails("requested from inside an answer"))"});
}

// One game-side receiver of each kind, registered, fed for a couple of frames
// and destroyed, over and over while Java threads deliver. Every object of a
// round is freed when the round ends, the game's listener last: an answer
// that reached any of them afterwards is a use after free.
struct Receiver {
    // Becomes part of the test's name, for which GoogleTest accepts only letters, digits and
    // underscores, and each name once.
    const char* name;
    // Builds the receiver, registers it and destroys it before returning; game outlives the call.
    void (*round)(RecordingListener& game);
};

// The context is the round's heap-allocated counter, so a call after the round would write to
// freed memory.
void countAnswer(void* context, int, const char*, size_t, const char*, size_t) {
    ++*static_cast<int*>(context);
}

class DestroyedUnderAnswersTest : public ::testing::TestWithParam<Receiver> {};

// The main thread makes and destroys receivers while 8 Java threads deliver 3200 answers in the
// background. How many answers a round gets depends on timing, so only their content is checked.
TEST_P(DestroyedUnderAnswersTest, NothingReachesItOnceItIsGone) {
    std::atomic<bool> delivered{false};
    std::thread java([&] {
        deliverFromJavaThreads(8, 400);
        delivered = true;
    });
    int rounds = 0;
    // Goes on until the deliveries end, so that rounds overlap with them, and makes at least 20
    // rounds even if they end early.
    while (!delivered || rounds < 20) {
        // On the heap and new for each round, so that a memory checker can notice a call that
        // comes too late.
        std::unique_ptr<RecordingListener> game(new RecordingListener);
        GetParam().round(*game);
        // Read after the receiver is gone, which relies on no answer still being recorded by then.
        // The C queue's round leaves this list empty, as it counts in an integer of its own.
        for (const Delivered& d : game->calls()) {
            EXPECT_EQ(d.text, std::to_string(d.code));
        }
        ++rounds;
    }
    java.join();
    // Each kind of receiver must have left the slot empty behind it; nothing in this test empties
    // it for them.
    EXPECT_EQ(IAP::getListener(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachKind, DestroyedUnderAnswersTest,
                         ::testing::Values(
                             // Destroyed while registered: its destructor takes it out of the slot.
                             Receiver{"QueuedListener",
                                      [](RecordingListener& game) {
                                          IAPQueuedListener queued(game);
                                          // Nothing in the round undoes this: the slot is left to
                                          // the destructor of queued, which runs while Java
                                          // threads may be delivering.
                                          IAP::setListener(&queued);
                                          queued.dispatch();
                                          std::this_thread::yield();
                                          queued.dispatch();
                                      }},
                             Receiver{"RegistrationOfAQueuedListener",
                                      [](RecordingListener& game) {
                                          IAPQueuedListener queued(game);
                                          // Declared after queued and so destroyed before it: the
                                          // slot lets go of the listener while it still exists.
                                          const ListenerRegistration registration(queued);
                                          queued.dispatch();
                                          std::this_thread::yield();
                                          queued.dispatch();
                                      }},
                             // Called on the Java threads directly, until the registration goes.
                             Receiver{"RegistrationOfAPlainListener",
                                      [](RecordingListener& game) {
                                          // With no queue between, game is called on the Java
                                          // threads. Once the registration's destructor has
                                          // returned, no such call may still be running, because
                                          // the test then reads the calls and frees game.
                                          const ListenerRegistration registration(game);
                                          std::this_thread::yield();
                                      }},
                             Receiver{"CQueue",
                                      [](RecordingListener&) {
                                          // Owned by the round and freed at its end, after the
                                          // queue that holds its address has been destroyed.
                                          std::unique_ptr<int> count(new int(0));
                                          const VelmoraIAPCallbacks table = {
                                              VELMORA_IAP_C_VERSION, count.get(), countAnswer,
                                              countAnswer,           countAnswer, countAnswer};
                                          VelmoraIAPQueue* queue = VelmoraIAP_createQueue(&table);
                                          // Ends this round only, not the test's loop; the counter
                                          // is still freed.
                                          ASSERT_NE(queue, nullptr);
                                          VelmoraIAP_setQueue(queue);
                                          VelmoraIAP_dispatchQueue(queue);
                                          std::this_thread::yield();
                                          VelmoraIAP_dispatchQueue(queue);
                                          // A C queue has no destructor to rely on. This call must
                                          // also take it out of the slot, since the round doesn't
                                          // do so itself and the slot has to be empty at the end.
                                          VelmoraIAP_destroyQueue(queue);
                                      }}),
                         [](const ::testing::TestParamInfo<Receiver>& row) {
                             return std::string(row.param.name);
                         });

}  // namespace
}  // namespace velmora_test
