/*
 * Follows a class handle from its creation to the release of its last copy. A handle made from a
 * name is resolved on first need, a successful lookup is kept as a global reference shared by the
 * copies, and a failed one is tried again. Because that reference is global, handles may be used
 * and released on other threads; the tests count references and live threads around a release to
 * show that neither is left behind.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "jnicpp11_test_util.h"
#include "support/jni_reference_counter.h"

namespace {

using jnicpp11::JavaClass;
using jnicpp11::Jni;
using velmora_test::JniReferenceCounts;
using velmora_test::kFixture;
using velmora_test::kMissingClass;
using velmora_test::Releaser;
using velmora_test::StderrCapture;

// A local reference to java.lang.String's class, deleted with the guard.
struct LocalStringClass {
    jnicpp11::LocalRef<jclass> ref{Jni::getEnv(), Jni::getEnv()->FindClass("java/lang/String")};
    // Initialised from ref, so it must stay declared after it: members are initialised in order of
    // declaration.
    const jclass cls = ref.get();
};

// Each row gives the state before and after getJClass, which resolves a named class even on a
// const handle. The boolean test does no lookup itself, so it has to be read first:
// JavaClass("java/lang/String") is false, then true once getJClass has run.
TEST(JavaClassTest, ResolutionStatesBeforeAndAfterGetJClass) {
    LocalStringClass string;
    const struct {
        const char* what;
        std::function<JavaClass()> make;
        bool resolvedBefore;
        bool resolvedAfter;
        const char* classPath;
    } cases[] = {
        {"invalid", [] { return JavaClass(nullptr); }, false, false, "java/lang/Object"},
        {"named", [] { return JavaClass("java/lang/String"); }, false, true, "java/lang/String"},
        {"named, no such class", [] { return JavaClass(kMissingClass); }, false, false,
         kMissingClass},
        {"looked up", [] { return JavaClass::getClass("java/lang/String"); }, true, true,
         "java/lang/String"},
        {"looked up, no such class", [] { return JavaClass::getClass(kMissingClass); }, false,
         false, kMissingClass},
        {"from a reference", [&] { return JavaClass(string.cls); }, true, true, "java/lang/String"},
        {"from a reference and a path", [&] { return JavaClass(string.cls, "given/Path"); }, true,
         true, "given/Path"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        const JavaClass cls = row.make();
        EXPECT_EQ(static_cast<bool>(cls), row.resolvedBefore);
        EXPECT_EQ(cls == nullptr, !row.resolvedBefore);
        EXPECT_EQ(cls.getJClass() != nullptr, row.resolvedAfter);
        EXPECT_EQ(static_cast<bool>(cls), row.resolvedAfter);
        // A path given along with a reference is believed as it stands, which is why the last row
        // expects given/Path for the String class.
        EXPECT_EQ(cls.getClassPath(), row.classPath);
        EXPECT_EQ(cls.getTypeSignature(), "L" + std::string(row.classPath) + ";");
        EXPECT_FALSE(Jni::getEnv()->ExceptionCheck());
    }
}

// A global reference may be deleted on any thread, and one left behind would
// pin its class: the last copy deletes it wherever it dies, attaching a
// native thread for it, which is detached again when it exits.
TEST(JavaClassTest, LastCopyDeletesTheGlobalReferenceOnAnyThread) {
    const struct {
        const char* what;
        Releaser releaser;
    } cases[] = {
        {"its own thread", Releaser::OwnThread},
        {"a thread the game attached", Releaser::GameAttachedThread},
        {"a native thread the VM has never seen", Releaser::UnattachedThread},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        // Both baselines are taken before the handle exists, so equal numbers afterwards mean that
        // its global reference is gone and that no thread stayed attached.
        const int threadsBefore = velmora_test::liveThreadCount();
        const JniReferenceCounts before = velmora_test::countJniReferences(velmora_test::jvm());
        ASSERT_TRUE(before.ok()) << before.error;
        // Held by pointer so that the releasing thread can destroy the last copy at a chosen
        // moment.
        std::unique_ptr<JavaClass> last(new JavaClass(JavaClass::getClass("java/util/ArrayList")));
        ASSERT_NE(last->getJClass(), nullptr);
        android_log::LogCapture log;
        velmora_test::releaseOn(row.releaser, [&] { last.reset(); });
        EXPECT_TRUE(velmora_test::messages(log, ANDROID_LOG_ERROR).empty());

        const JniReferenceCounts after = velmora_test::countJniReferences(velmora_test::jvm());
        ASSERT_TRUE(after.ok()) << after.error;
        EXPECT_EQ(after.globals, before.globals);
        EXPECT_EQ(velmora_test::liveThreadCount(), threadsBefore);
    }
}

TEST(JavaClassTest, UnresolvedNamedClassRepeatsTheLookupEachTime) {
    StderrCapture err;
    const JavaClass cls = JavaClass::getClass(kMissingClass);
    EXPECT_EQ(cls.getJClass(), nullptr);
    EXPECT_EQ(cls.getJClass(), nullptr);
    EXPECT_EQ(cls.checkAndGetEnv(), Jni::getEnv());
    EXPECT_FALSE(cls);
    // One error from getClass, two from the getJClass calls and one from checkAndGetEnv make four.
    // The boolean test adds none.
    EXPECT_EQ(err.count(velmora_test::kMissingClassError), 4);
}

TEST(JavaClassTest, CheckAndGetEnvResolvesANamedClass) {
    const JavaClass cls("java/util/ArrayList");
    EXPECT_EQ(cls.checkAndGetEnv(), Jni::getEnv());
    EXPECT_TRUE(cls);
    EXPECT_EQ(cls.getTypeSignature(), "Ljava/util/ArrayList;");
}

TEST(JavaClassTest, ClassPathOfAResolvedHandleIsAskedOfJavaOnceAndLogged) {
    LocalStringClass string;
    const JavaClass cls(string.cls);
    android_log::LogCapture log;
    EXPECT_EQ(cls.getClassPath(), "java/lang/String");
    EXPECT_EQ(cls.getClassPath(), "java/lang/String");
    // Copied after the path is known, so the copy must bring the path along: three reads in all,
    // but one line in the log.
    const JavaClass copy = cls;
    EXPECT_EQ(copy.getClassPath(), "java/lang/String");
    EXPECT_EQ(velmora_test::messages(log, ANDROID_LOG_DEBUG),
              std::vector<std::string>{"java/lang/Class getName result: java/lang/String"});
}

TEST(JavaClassTest, ClassPathOfANestedClassUsesSlashes) {
    const JavaClass cls = JavaClass::getClass("java/util/Map$Entry");
    // Building a second handle from the bare reference drops the known path, so it has to be asked
    // of Java. Class.getName answers java.util.Map$Entry; the dots become slashes and the $ stays.
    EXPECT_EQ(JavaClass(cls.getJClass()).getClassPath(), "java/util/Map$Entry");
}

// The last copy deletes the global reference through the releasing thread's
// environment: released on a fresh native thread, the release attaches that
// thread. A second deletion of the same reference would be a fatal
// -Xcheck:jni error.
TEST(JavaClassTest, CopiesShareOneGlobalReferenceThatTheLastCopyDeletes) {
    JavaClass first = JavaClass::getClass(kFixture);
    JavaClass second = first;
    // Starts with another path and no class, so the checks below show that assignment replaces
    // both.
    JavaClass assigned(kMissingClass);
    assigned = first;
    ASSERT_TRUE(second);
    EXPECT_EQ(second.getJClass(), first.getJClass());
    EXPECT_EQ(assigned.getJClass(), first.getJClass());
    EXPECT_EQ(assigned.getClassPath(), kFixture);

    // Two of the three owners let go here. The reference must survive them, as second still holds
    // it.
    first = JavaClass(nullptr);
    assigned = JavaClass(nullptr);
    JNIEnv* env = Jni::getEnv();
    EXPECT_EQ(env->GetObjectRefType(second.getJClass()), JNIGlobalRefType);
    EXPECT_TRUE(env->IsAssignableFrom(second.getJClass(), second.getJClass()));

    bool attachedByRelease = false;
    velmora_test::runOnNativeThread([&] {
        JNIEnv* unattached = nullptr;
        // Shows that the thread starts out detached; without this, the JNI_OK below would not
        // prove that the release attached it.
        ASSERT_EQ(
            velmora_test::jvm()->GetEnv(reinterpret_cast<void**>(&unattached), JNI_VERSION_1_4),
            JNI_EDETACHED);
        // Assigning an invalid handle drops the last owner, on this thread.
        second = JavaClass(nullptr);
        JNIEnv* now = nullptr;
        attachedByRelease =
            velmora_test::jvm()->GetEnv(reinterpret_cast<void**>(&now), JNI_VERSION_1_4) == JNI_OK;
    });
    EXPECT_TRUE(attachedByRelease);
}

TEST(JavaClassTest, ResolvedHandleCanBeUsedOnAnotherThread) {
    const JavaClass fixture = JavaClass::getClass(kFixture);
    // The lambda holds a copy of its own. The global reference behind it is valid on every thread,
    // where a local one would not be.
    velmora_test::runOnNativeThread([copy = fixture] {
        copy.staticCallVoid("take", 11);
        EXPECT_EQ(velmora_test::fixtureLast(), "I:11");
    });
}

TEST(JavaClassTest, NewObjectOwnsTheInstanceAndSharesTheClass) {
    const JavaClass builder = JavaClass::getClass("java/lang/StringBuilder");
    const jnicpp11::JavaObject created = builder.newObject(std::string("ab"));
    ASSERT_TRUE(created);
    // Equal raw references, not just the same class: the new object shares the builder's global
    // reference instead of making another.
    EXPECT_EQ(created.getJClass(), builder.getJClass());
    // The second argument stands for the return type: an empty std::string asks for a String
    // result, and the 0 below for an int.
    EXPECT_EQ(created.call("toString", std::string()), "ab");
    EXPECT_EQ(created.call("length", 0), 2);
}

}  // namespace
