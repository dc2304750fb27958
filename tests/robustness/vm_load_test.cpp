// A hundred thousand requests and a hundred thousand answers through the real
// VM, under -Xcheck:jni (any JNI warning fails the test, see tests/support):
// nothing may be lost or repeated, and the resident set must stay flat once
// warmed up. The heap is fixed and touched up front (-Xms = -Xmx,
// AlwaysPreTouch), so what grows is native memory: a leaked copy, record or
// JNI reference per call shows as tens of megabytes or more. The VM also
// counts the live JNI references (tests/support/jni_reference_counter.h): the
// requesting thread's local ones and the global ones stay as they were.

#include <gtest/gtest.h>

#include <malloc.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "answer_driver.h"
#include "answer_generator.h"
#include "answer_tally.h"
#include "support/jni_reference_counter.h"
#include "support/jvm_test_environment.h"

namespace {

using namespace velmora_test;

const int warmUp = 10000;
const int measured = 100000;
// Growth after warm-up that fails the test. Measured growth is a few tens of
// KiB (the VM's JIT and metadata settle during the warm-up); the bound leaves
// room for a late compilation yet catches 42 leaked bytes per call, and any
// leaked answer text, record list or JNI reference many times over.
const long growthBound = 4L * 1024 * 1024;

// AddressSanitizer keeps freed memory in quarantine, so the resident set
// grows there whatever the code does; the traffic is still checked.
#if defined(__SANITIZE_ADDRESS__)
const bool residentSetIsMeaningful = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool residentSetIsMeaningful = false;
#else
const bool residentSetIsMeaningful = true;
#endif
#else
const bool residentSetIsMeaningful = true;
#endif

// Under qemu's user emulation (qemu-user-run.sh sets VELMORA_QEMU_EMULATOR)
// the resident set is the emulator's too, and grows in steps of its own as
// it translates code the VM compiles late. There the bytes the process holds
// from malloc are measured instead: a leaked copy, record or answer text
// shows there as well, and JNI references are counted apart. That measure
// has no pages or JIT code in it (the VM's own frees after warm-up move it by
// -0.7 to 0 MiB), so its bound is tighter: 42 leaked bytes per call, 48 with
// malloc's header on a 32-bit target, grow it by about 4 MiB.
bool underEmulation() {
    return std::getenv("VELMORA_QEMU_EMULATOR") != nullptr;
}

long growthBoundHere() {
    return underEmulation() ? growthBound / 2 : growthBound;
}

long memoryInUse() {
    if (underEmulation()) {
        const struct mallinfo2 heap = mallinfo2();
        return static_cast<long>(heap.uordblks + heap.hblkhd);
    }
    return residentBytes();
}

void expectFlat(long warm, long after) {
    std::printf("%s after warm-up %ld KiB, at the end %ld KiB (growth %ld KiB)\n",
                underEmulation() ? "malloc in use" : "resident set", warm / 1024, after / 1024,
                (after - warm) / 1024);
    ::testing::Test::RecordProperty("resident_growth_bytes", std::to_string(after - warm));
    ASSERT_GT(warm, 0);
    if (residentSetIsMeaningful) {
        EXPECT_LT(after - warm, growthBoundHere()) << "measured " << warm << " -> " << after;
    }
}

velmora_test::JniReferenceCounts references() {
    const velmora_test::JniReferenceCounts counts =
        velmora_test::countJniReferences(velmora_test::jvm());
    EXPECT_TRUE(counts.ok()) << counts.error;
    return counts;
}

void expectSameReferences(const velmora_test::JniReferenceCounts& warm,
                          const velmora_test::JniReferenceCounts& after) {
    EXPECT_EQ(after.threadLocals, warm.threadLocals);
    EXPECT_EQ(after.globals, warm.globals);
}

TEST(VmLoadTest, HundredThousandRequestsArriveOnceEachWithFlatMemory) {
    ASSERT_TRUE(loadWrapper());
    const long before = javaRequests();
    long warm = -1, after = -1;
    velmora_test::JniReferenceCounts warmReferences, afterReferences;
    // A game thread of its own, attached by the library on its first request.
    std::thread game([&] {
        for (int i = 0; i < warmUp; ++i) {
            requestOfKind(i);
        }
        warm = memoryInUse();
        warmReferences = references();
        for (int i = 0; i < measured; ++i) {
            requestOfKind(i);
        }
        after = memoryInUse();
        afterReferences = references();
    });
    game.join();
    EXPECT_EQ(javaRequests() - before, warmUp + measured);
    expectFlat(warm, after);
    expectSameReferences(warmReferences, afterReferences);
}

TEST(VmLoadTest, HundredThousandAnswersReachTheListenerOnceEachWithFlatMemory) {
    ASSERT_TRUE(loadWrapper());
    const std::vector<std::string> answers = velmora_test::oneAnswerOfEachKind(10, 3);
    AnswerTally tally(warmUp + measured, 10);
    velmora::IAP::setListener(&tally);
    ASSERT_TRUE(deliverMixed(0, warmUp, answers));
    const long warm = memoryInUse();
    const velmora_test::JniReferenceCounts warmReferences = references();
    ASSERT_TRUE(deliverMixed(warmUp, measured, answers));
    const long after = memoryInUse();
    const velmora_test::JniReferenceCounts afterReferences = references();
    velmora::IAP::removeListener();

    EXPECT_EQ(tally.problems(0, warmUp + measured, true), "");
    expectFlat(warm, after);
    expectSameReferences(warmReferences, afterReferences);
}

}  // namespace
