/*
 * Checks who owns a local reference held by LocalRef, by comparing the VM's count for this thread
 * before and after the guard's scope.
 */
#include <gtest/gtest.h>

#include "jnicpp11_test_util.h"
#include "support/jni_reference_counter.h"

namespace {

using jnicpp11::Jni;
using jnicpp11::LocalRef;
using velmora_test::JniReferenceCounts;

// What a guard leaves of the calling thread's local references once its
// scope has ended, counted by the VM.
TEST(LocalRefTest, TheGuardDeletesItsReferenceUnlessReleased) {
    JNIEnv* env = Jni::getEnv();
    const struct {
        const char* what;
        bool makeNull;
        bool release;
        // Expected growth of the thread's local reference count once the guard is gone: 1 only
        // where release() handed the reference out.
        long left;
    } cases[] = {
        {"held to the end of the scope", false, false, 0},
        {"released before the end", false, true, 1},
        {"a null reference", true, false, 0},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Taken anew for each row, so a difference belongs to that row's guard alone.
        const JniReferenceCounts before = velmora_test::countJniReferences(velmora_test::jvm());
        ASSERT_TRUE(before.ok()) << before.error;
        jstring released = nullptr;
        {
            LocalRef<jstring> guard(env, row.makeNull ? nullptr : env->NewStringUTF("guarded"));
            EXPECT_EQ(static_cast<bool>(guard), !row.makeNull);
            if (row.release) {
                // From here the caller owns the reference: the guard turns null and its destructor
                // has nothing to delete.
                released = guard.release();
                EXPECT_FALSE(guard);
                EXPECT_EQ(guard.get(), nullptr);
            }
        }
        const JniReferenceCounts after = velmora_test::countJniReferences(velmora_test::jvm());
        ASSERT_TRUE(after.ok()) << after.error;
        EXPECT_EQ(after.threadLocals - before.threadLocals, row.left);
        if (released) {
            EXPECT_EQ(env->GetObjectRefType(released), JNILocalRefType);
            // Nothing else deletes a released reference.
            env->DeleteLocalRef(released);
        }
    }
}

}  // namespace
