/*
 * Looks up classes, methods and fields through the env_util functions and checks both the result
 * and the traces a failure leaves. A lookup that fails must return null, leave no Java exception
 * pending, and report itself in the log or on stderr. The captures are therefore opened just
 * before the calls they watch, and read before later calls can add to them.
 */
#include <gtest/gtest.h>

#include <string>

#include "jnicpp11_test_util.h"

namespace {

using jnicpp11::JavaClass;
using jnicpp11::Jni;
using jnicpp11::env_util::findClass;
using jnicpp11::env_util::getFieldId;
using jnicpp11::env_util::getMethodId;
using velmora_test::kFixture;
using velmora_test::StderrCapture;

TEST(EnvUtilTest, FindClassGivesALocalReferenceOrNullWithTheErrorCleared) {
    JNIEnv* env = Jni::getEnv();
    jclass found = findClass(env, "java/lang/String");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(env->GetObjectRefType(found), JNILocalRefType);
    env->DeleteLocalRef(found);

    StderrCapture err;
    EXPECT_EQ(findClass(env, velmora_test::kMissingClass), nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    // Counted before the call without an environment, so it covers the missing class alone.
    EXPECT_EQ(err.count(velmora_test::kMissingClassError), 1);
    EXPECT_EQ(findClass(nullptr, "java/lang/String"), nullptr);
}

TEST(EnvUtilTest, MemberLookupFindsOrLogsItsFailureText) {
    // A null notFound means that the member must be found. The failing rows mostly change one
    // thing about a member that exists: its static flag or its descriptor. getName belongs to
    // java.lang.Class, so finding it would mean that the lookup had searched the class of the
    // class object instead of the fixture.
    const struct {
        bool method;
        const char* name;
        const char* descriptor;
        bool isStatic;
        const char* notFound;
    } cases[] = {
        {true, "staticI", "()I", true, nullptr},
        {true, "instanceI", "()I", false, nullptr},
        {true, "<init>", "()V", false, nullptr},
        {true, "staticI", "()I", false, "Method `staticI` for `()I` not found."},
        {true, "instanceI", "()I", true, "Method `instanceI` for `()I` not found."},
        {true, "getName", "()Ljava/lang/String;", false,
         "Method `getName` for `()Ljava/lang/String;` not found."},
        {false, "staticFieldJ", "J", true, nullptr},
        {false, "fieldJ", "J", false, nullptr},
        {false, "fieldJ", "I", false, "Field `fieldJ` for `I` not found."},
        {false, "fieldJ", "J", true, "Field `fieldJ` for `J` not found."},
        {false, "missing", "I", true, "Field `missing` for `I` not found."},
    };
    const JavaClass fixture = JavaClass::getClass(kFixture);
    JNIEnv* env = Jni::getEnv();
    for (const auto& row : cases) {
        SCOPED_TRACE(std::string(row.name) + " " + row.descriptor);
        android_log::LogCapture log;
        StderrCapture err;
        // Method and field IDs are different pointer types, so each branch is reduced to whether
        // it found something.
        const bool found = row.method ? getMethodId(env, fixture.getJClass(), row.name,
                                                    row.descriptor, row.isStatic) != nullptr
                                      : getFieldId(env, fixture.getJClass(), row.name,
                                                   row.descriptor, row.isStatic) != nullptr;
        EXPECT_FALSE(env->ExceptionCheck());
        const std::vector<std::string> errors = velmora_test::messages(log, ANDROID_LOG_ERROR);
        if (row.notFound) {
            EXPECT_FALSE(found);
            EXPECT_EQ(errors, std::vector<std::string>{row.notFound});
            const std::string printed = err.text();
            // The VM raises a different error for each kind of member, and its text must be
            // printed exactly once.
            const std::string javaError =
                row.method ? "java.lang.NoSuchMethodError: " : "java.lang.NoSuchFieldError: ";
            EXPECT_EQ(velmora_test::countOf(printed, javaError), 1);
            // The failure text comes first, then the VM's description of its error.
            EXPECT_LT(printed.find(std::string("E/JniCpp11: ") + row.notFound),
                      printed.find(javaError))
                << printed;
        } else {
            EXPECT_TRUE(found);
            EXPECT_TRUE(errors.empty());
        }
    }
}

// The class passed is null in both calls, and the second has no environment either, so it could
// not make a JNI call at all. Both still log their failure text.
TEST(EnvUtilTest, LookupWithoutAClassCallsNoJni) {
    android_log::LogCapture log;
    JNIEnv* env = Jni::getEnv();
    EXPECT_EQ(getMethodId(env, nullptr, "run", "()V", true), nullptr);
    EXPECT_EQ(getFieldId(nullptr, nullptr, "value", "I", false), nullptr);
    EXPECT_FALSE(env->ExceptionCheck());
    EXPECT_EQ(velmora_test::messages(log, ANDROID_LOG_ERROR),
              (std::vector<std::string>{"Method `run` for `()V` not found.",
                                        "Field `value` for `I` not found."}));
}

}  // namespace
