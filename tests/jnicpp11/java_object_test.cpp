#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "jnicpp11_test_util.h"
#include "support/jni_reference_counter.h"

namespace {

using jnicpp11::JavaClass;
using jnicpp11::JavaObject;
using jnicpp11::Jni;
using velmora_test::JniReferenceCounts;
using velmora_test::Releaser;

// A new local reference to a Java String; the handle made from it owns it.
jobject newText(const char* text) {
    return Jni::getEnv()->NewStringUTF(text);
}

TEST(JavaObjectTest, ClassOfTheObjectByHowTheHandleWasMade) {
    const JavaClass objectClass = JavaClass::getClass("java/lang/Object");
    const struct {
        const char* what;
        std::function<JavaObject()> make;
        bool hasClass;
        const char* classPath;
    } cases[] = {
        {"no class given", [] { return JavaObject(newText("a")); }, true, "java/lang/String"},
        {"path of a superclass gives way to the run-time class",
         [] { return JavaObject(newText("a"), "java/lang/Object"); }, true, "java/lang/String"},
        {"unresolved class handle gives way to the run-time class",
         [] { return JavaObject(newText("a"), JavaClass("java/lang/CharSequence")); }, true,
         "java/lang/String"},
        {"resolved class handle is kept", [&] { return JavaObject(newText("a"), objectClass); },
         true, "java/lang/Object"},
        {"class reference is kept",
         [&] { return JavaObject(newText("a"), objectClass.getJClass()); }, true,
         "java/lang/Object"},
        {"typed null resolves its path", [] { return JavaObject::null("java/util/ArrayList"); },
         true, "java/util/ArrayList"},
        {"null without a class", [] { return JavaObject(nullptr); }, false, "java/lang/Object"},
        {"typed null of a missing class", [] { return JavaObject::null("no/Such"); }, false,
         "no/Such"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const JavaObject handle = row.make();
        EXPECT_EQ(handle.getJClass() != nullptr, row.hasClass);
        EXPECT_EQ(handle.getClassPath(), row.classPath);
        EXPECT_EQ(handle.getTypeSignature(), "L" + std::string(row.classPath) + ";");
        EXPECT_FALSE(Jni::getEnv()->ExceptionCheck());
    }
}

TEST(JavaObjectTest, NullnessOfTheReference) {
    const JavaObject text(newText("a"));
    const JavaObject none = JavaObject::null("java/lang/String");
    EXPECT_TRUE(text);
    EXPECT_FALSE(text == nullptr);
    EXPECT_NE(text.getJObject(), nullptr);
    EXPECT_FALSE(none);
    EXPECT_TRUE(none == nullptr);
    EXPECT_EQ(none.getJObject(), nullptr);
}

// Deleting a reference twice, or using a deleted one, is a fatal -Xcheck:jni
// error; the reference must outlive the first handle and die with the last.
TEST(JavaObjectTest, AsTypeAndCopiesShareTheReference) {
    JNIEnv* env = Jni::getEnv();
    const JavaClass charSequence = JavaClass::getClass("java/lang/CharSequence");
    JavaObject retyped(nullptr);
    jobject ref = nullptr;
    {
        const JavaObject original(newText("shared"));
        ref = original.getJObject();
        retyped = original.asType(charSequence);
        const JavaObject copy = original;
        EXPECT_EQ(copy.getJObject(), ref);
    }
    EXPECT_EQ(retyped.getJObject(), ref);
    EXPECT_EQ(env->GetObjectRefType(ref), JNILocalRefType);
    EXPECT_EQ(retyped.getClassPath(), "java/lang/CharSequence");
    EXPECT_EQ(retyped.call("length", 0), 6);
}

// A local reference is valid only on the thread that made it. When a handle's
// last copy dies elsewhere, deleting it with that thread's environment is a
// fatal -Xcheck:jni error, and attaching a thread for it would be worse: the
// reference is left to the thread that owns it, one log line says so, and
// the releasing thread stays as it was.
TEST(JavaObjectTest, LastCopyReleasedAwayFromItsThreadLeavesTheReferenceToThatThread) {
    JNIEnv* env = Jni::getEnv();
    const struct {
        const char* what;
        Releaser releaser;
        jint statusAfterRelease;
        bool deleted;
    } cases[] = {
        {"its own thread deletes it", Releaser::OwnThread, JNI_OK, true},
        {"a native thread is not attached for it", Releaser::UnattachedThread, JNI_EDETACHED,
         false},
        {"a thread the game attached does not delete it", Releaser::GameAttachedThread, JNI_OK,
         false},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const int threadsBefore = velmora_test::liveThreadCount();
        const JniReferenceCounts before = velmora_test::countJniReferences(velmora_test::jvm());
        ASSERT_TRUE(before.ok()) << before.error;
        std::unique_ptr<JavaObject> last(new JavaObject(newText("crossing")));
        const jobject ref = last->getJObject();
        android_log::LogCapture log;
        EXPECT_EQ(velmora_test::releaseOn(row.releaser, [&] { last.reset(); }),
                  row.statusAfterRelease);
        const std::vector<std::string> lines = velmora_test::messages(log, ANDROID_LOG_ERROR);
        EXPECT_EQ(lines.size(), row.deleted ? 0u : 1u);
        for (const std::string& line : lines) {
            EXPECT_NE(line.find("local reference"), std::string::npos) << line;
        }

        const JniReferenceCounts after = velmora_test::countJniReferences(velmora_test::jvm());
        ASSERT_TRUE(after.ok()) << after.error;
        EXPECT_EQ(after.threadLocals - before.threadLocals, row.deleted ? 0 : 1);
        EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore);
        if (!row.deleted) {
            // Still the owner's, and still valid here.
            EXPECT_EQ(env->GetObjectRefType(ref), JNILocalRefType);
            env->DeleteLocalRef(ref);
        }
    }
}

TEST(JavaObjectTest, CheckAndGetEnvResolvesTheRunTimeClass) {
    const JavaObject text(newText("a"), "java/lang/Object");
    EXPECT_EQ(text.checkAndGetEnv(), Jni::getEnv());
    EXPECT_TRUE(Jni::getEnv()->IsSameObject(text.getJClass(),
                                            JavaClass::getClass("java/lang/String").getJClass()));
}

}  // namespace
