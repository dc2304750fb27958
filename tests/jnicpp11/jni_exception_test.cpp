/*
 * Checks how a pending Java exception is reported and cleared, and how JniException carries and
 * logs its own message. Standard error and the Android log are captured separately, because the
 * VM's description goes to the first and log() writes to the second.
 */
#include <gtest/gtest.h>

#include <string>

#include "jnicpp11_test_util.h"

namespace {

using jnicpp11::Jni;
using jnicpp11::JniException;
using velmora_test::StderrCapture;

TEST(JniExceptionTest, CheckExceptionPrintsAPendingExceptionOnceAndClearsIt) {
    JNIEnv* env = Jni::getEnv();
    jclass illegalState = env->FindClass("java/lang/IllegalStateException");
    StderrCapture err;
    // Nothing is pending here, so this call must add no report; the single occurrence expected at
    // the end covers all four checks.
    JniException::checkException(env);
    env->ThrowNew(illegalState, "pending once");
    JniException::checkException(env);
    EXPECT_FALSE(env->ExceptionCheck());
    JniException::checkException(env);
    JniException::checkException(nullptr);
    env->DeleteLocalRef(illegalState);
    const std::string printed = err.text();
    EXPECT_EQ(velmora_test::countOf(printed, "java.lang.IllegalStateException"), 1) << printed;
}

TEST(JniExceptionTest, LogWritesTheMessageUnchangedAtError) {
    // The percent signs would be interpreted if the message were ever passed on as a format
    // string.
    const JniException failure("100% done: %s %d");
    EXPECT_STREQ(failure.what(), "100% done: %s %d");
    android_log::LogCapture log;
    failure.log();
    const std::vector<android_log::LogLine> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, ANDROID_LOG_ERROR);
    EXPECT_EQ(lines[0].tag, "JniCpp11");
    EXPECT_EQ(lines[0].message, "100% done: %s %d");
}

TEST(JniExceptionTest, IsAStdExceptionCarryingACopyOfItsMessage) {
    std::string message = "copied";
    const JniException failure(message);
    message = "changed";
    const std::exception& base = failure;
    EXPECT_STREQ(base.what(), "copied");
}

}  // namespace
