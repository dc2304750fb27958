// Ten thousand requests and ten thousand answers through the real VM, from
// each kind of thread a game has, must leave the VM's live JNI references as
// they were. The VM itself counts them (tests/support/jni_reference_counter.h):
// the thread's own local references, which stay alive as long as the thread
// does not return to Java, and the global ones.

#include <gtest/gtest.h>
#include <jni.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "answer_driver.h"
#include "answer_generator.h"
#include "answer_tally.h"
#include "support/java_calls.h"
#include "support/jni_reference_counter.h"
#include "support/jvm_test_environment.h"

namespace {

using namespace velmora_test;
using velmora_test::JniReferenceCounts;

constexpr int traffic = 10000;

using Work = std::function<void()>;
using Runner = std::function<void(const Work&)>;

// The kinds of thread a game's requests and answers run on.
const struct Thread {
    const char* name;
    Runner run;
} threadKinds[] = {
    {"native thread the library attaches", [](const Work& work) { std::thread(work).join(); }},
    {"native thread the game attached",
     [](const Work& work) {
         std::thread([&work] {
             JNIEnv* env = nullptr;
             ASSERT_EQ(
                 velmora_test::jvm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr),
                 JNI_OK);
             work();
             velmora_test::jvm()->DetachCurrentThread();
         }).join();
     }},
    {"Java thread in a native method",
     [](const Work& work) {
         EXPECT_TRUE(velmora_test::runOnJavaThread([&work](JNIEnv*) { work(); }));
     }},
    {"main thread", [](const Work& work) { work(); }},
};

// Runs a warm-up, then traffic, counting the references around the traffic on
// the same thread: the thread's own local references and the global ones
// must be as many after as before.
void expectNoGrowth(const Work& warmUp, const Work& measured) {
    warmUp();
    const JniReferenceCounts before = velmora_test::countJniReferences(velmora_test::jvm());
    ASSERT_TRUE(before.ok()) << before.error;
    measured();
    const JniReferenceCounts after = velmora_test::countJniReferences(velmora_test::jvm());
    ASSERT_TRUE(after.ok()) << after.error;
    std::printf("JNI references: %ld local of the thread, %ld global before; %ld, %ld after\n",
                before.threadLocals, before.globals, after.threadLocals, after.globals);
    EXPECT_EQ(after.threadLocals, before.threadLocals);
    EXPECT_EQ(after.globals, before.globals);
}

TEST(VmReferencesTest, TenThousandRequestsLeaveNoReferenceOnAnyKindOfThread) {
    ASSERT_TRUE(loadWrapper());
    for (const Thread& thread : threadKinds) {
        SCOPED_TRACE(thread.name);
        const long before = javaRequests();
        thread.run([] {
            expectNoGrowth(
                [] {
                    for (int i = 0; i < 100; ++i) {
                        requestOfKind(i);
                    }
                },
                [] {
                    for (int i = 0; i < traffic; ++i) {
                        requestOfKind(i);
                    }
                });
        });
        EXPECT_EQ(javaRequests() - before, 100 + traffic);
    }
}

TEST(VmReferencesTest, TenThousandAnswersLeaveNoReferenceOnAnyKindOfThread) {
    ASSERT_TRUE(loadWrapper());
    const std::vector<std::string> answers = velmora_test::oneAnswerOfEachKind(10, 3);
    for (const Thread& thread : threadKinds) {
        SCOPED_TRACE(thread.name);
        AnswerTally tally(100 + traffic, 10);
        velmora::IAP::setListener(&tally);
        // The Java side delivers on the calling thread, through the four entry
        // points in turn. A native thread calls Java once attached: the first
        // request attaches the library's own.
        thread.run([&] {
            velmora::IAP::setOperationMode(0);
            expectNoGrowth([&] { EXPECT_TRUE(deliverMixed(0, 100, answers)); },
                           [&] { EXPECT_TRUE(deliverMixed(100, traffic, answers)); });
        });
        velmora::IAP::removeListener();
        EXPECT_EQ(tally.problems(0, 100 + traffic, true), "");
    }
}

TEST(VmReferencesTest, TenThousandAnswersFromJavaThreadsAtOnceLeaveNoGlobalReference) {
    ASSERT_TRUE(loadWrapper());
    constexpr int threads = 10;
    AnswerTally warmUp(2 * 10, 10);
    velmora::IAP::setListener(&warmUp);
    ASSERT_TRUE(deliverProductsFromThreads(2, 10, velmora_test::productListAnswer(10)));
    AnswerTally tally(traffic, 10);
    velmora::IAP::setListener(&tally);
    const JniReferenceCounts before = velmora_test::countJniReferences(velmora_test::jvm());
    ASSERT_TRUE(before.ok()) << before.error;
    ASSERT_TRUE(deliverProductsFromThreads(threads, traffic / threads,
                                           velmora_test::productListAnswer(10)));
    const JniReferenceCounts after = velmora_test::countJniReferences(velmora_test::jvm());
    velmora::IAP::removeListener();
    EXPECT_EQ(after.globals, before.globals);
    EXPECT_EQ(tally.problems(0, traffic, false), "");
}

}  // namespace
