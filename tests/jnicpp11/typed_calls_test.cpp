/*
 * Checks calls and field reads for the supported C++ types against a Java fixture class. A typed
 * suite runs the same five tests for each result type, taking names, prototypes and expected
 * values from small case structs. Further tests cover argument passing and overload choice, Java
 * exceptions, and calls that cannot be made, which must log a reason and leave no exception
 * pending. The last test repeats the various kinds of call thousands of times and compares the
 * VM's reference counts before and after.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "jnicpp11_test_util.h"
#include "support/java_calls.h"
#include "support/jni_reference_counter.h"

namespace {

using jnicpp11::JavaArray;
using jnicpp11::JavaClass;
using jnicpp11::JavaObject;
using jnicpp11::Jni;
using jnicpp11::MethodSignature;
using jnicpp11::env_util::getFieldId;
using jnicpp11::env_util::getMethodId;
using velmora_test::kFixture;

// One row per result type: the fixture's members of that type are named
// after this suffix ("staticI", "instanceI", "staticFieldI", "fieldI") and
// all hold the same value, which expect() checks.
struct BoolCase {
    using T = bool;
    static constexpr const char* suffix = "Z";
    // The prototype only tells the layer which result type is wanted. It differs from the value
    // expect() checks, so handing it back unchanged would fail the test.
    static T prototype() { return false; }
    static void expect(T v) { EXPECT_EQ(v, true); }
};
struct UnsignedCharCase {
    using T = unsigned char;
    // Uses the same boolean members as BoolCase; Java's true has to arrive as 1.
    static constexpr const char* suffix = "Z";
    static T prototype() { return 0; }
    static void expect(T v) { EXPECT_EQ(v, 1); }
};
struct SignedCharCase {
    using T = signed char;
    static constexpr const char* suffix = "B";
    static T prototype() { return 0; }
    // A negative value shows that the sign survives the conversion.
    static void expect(T v) { EXPECT_EQ(v, -5); }
};
struct UnsignedShortCase {
    using T = unsigned short;
    static constexpr const char* suffix = "C";
    static T prototype() { return 0; }
    // 0x00E9 is above 0x7F, so it would change if it passed through a signed 8-bit type.
    static void expect(T v) { EXPECT_EQ(v, 0x00E9); }
};
struct ShortCase {
    using T = short;
    static constexpr const char* suffix = "S";
    static T prototype() { return 0; }
    static void expect(T v) { EXPECT_EQ(v, -12345); }
};
struct IntCase {
    using T = int;
    static constexpr const char* suffix = "I";
    static T prototype() { return 0; }
    static void expect(T v) { EXPECT_EQ(v, -7); }
};
// The fixture's Java long is 2^40 - 7. Where long has 32 bits (armeabi-v7a,
// x86) the result is narrowed to its low 32 bits, which read as -7.
const bool kWideLong = sizeof(long) == 8;
struct LongCase {
    using T = long;
    static constexpr const char* suffix = "J";
    static T prototype() { return 0; }
    static void expect(T v) { EXPECT_EQ(v, kWideLong ? static_cast<long>(1099511627769LL) : -7L); }
};
struct FloatCase {
    using T = float;
    static constexpr const char* suffix = "F";
    static T prototype() { return 0; }
    // 1.5 is exact in binary, as is -2.25 below, so comparing for equality is sound.
    static void expect(T v) { EXPECT_EQ(v, 1.5f); }
};
struct DoubleCase {
    using T = double;
    static constexpr const char* suffix = "D";
    static T prototype() { return 0; }
    static void expect(T v) { EXPECT_EQ(v, -2.25); }
};
struct JobjectCase {
    using T = jobject;
    static constexpr const char* suffix = "Object";
    // The null pointer still has the static type jobject, which is what selects the result type.
    static T prototype() { return nullptr; }
    // The caller owns the bare reference: adopted here so that it is deleted.
    static void expect(T v) { EXPECT_EQ(jnicpp11::fromJString(JavaObject(v), "<null>"), "object"); }
};
struct JavaObjectCase {
    using T = JavaObject;
    static constexpr const char* suffix = "Object";
    // A null handle can serve as prototype because it carries a class path, from which the
    // descriptor is made.
    static T prototype() { return JavaObject::null("java/lang/Object"); }
    static void expect(const T& v) {
        EXPECT_EQ(jnicpp11::fromJString(v, "<null>"), "object");
        // The method is declared to return Object, yet the handle reports the class of the object
        // it actually got.
        EXPECT_EQ(v.getClassPath(), "java/lang/String");
    }
};
struct JavaArrayCase {
    using T = JavaArray<JavaObject>;
    static constexpr const char* suffix = "Array";
    static T prototype() { return JavaArray<JavaObject>::null("java/lang/String"); }
    static void expect(const T& v) {
        // Stops here on a null array, since GetArrayLength must not be given a null reference.
        ASSERT_TRUE(v);
        // A returned array does not take over the element class named in the prototype.
        EXPECT_EQ(v.getElementClassPath(), "");
        EXPECT_EQ(Jni::getEnv()->GetArrayLength(static_cast<jarray>(v.getJObject())), 2);
    }
};
struct StringCase {
    using T = std::string;
    static constexpr const char* suffix = "String";
    static T prototype() { return std::string(); }
    static void expect(const T& v) { EXPECT_EQ(v, "text"); }
};

// For the plain types T() is false, 0, a null pointer or an empty string, the value a failed call
// has to give.
template <typename T>
bool isZero(const T& value) {
    return value == T();
}
// Handles are compared with null instead. As a non-template, this overload is preferred to the
// template for a JavaObject, and the next one does the same for arrays.
bool isZero(const JavaObject& handle) {
    return handle == nullptr;
}
bool isZero(const JavaArray<JavaObject>& handle) {
    return handle == nullptr;
}

// Holds what the five tests share for one case struct: the environment, the fixture class, a fresh
// instance, and the descriptors derived from the case's prototype. The descriptors go to the tests
// that look up IDs themselves; the instance call derives its own from the prototype.
template <typename Case>
class TypedFamilyTest : public ::testing::Test {
  protected:
    using T = typename Case::T;

    void SetUp() override {
        env = Jni::getEnv();
        fixture = JavaClass::getClass(kFixture);
        instance = fixture.newObject();
        // A fatal failure in SetUp keeps the test body from running, so the tests need not check
        // the instance again.
        ASSERT_TRUE(instance);
        // The descriptor of a result of this type, and of a field holding one.
        methodDescriptor = MethodSignature::get(Case::prototype());
        // Without arguments a method descriptor is "()" followed by the result type, so cutting
        // two characters leaves the field's descriptor: "()I" becomes "I".
        fieldDescriptor = methodDescriptor.substr(2);
    }

    // For IntCase, "static" gives "staticI" and "staticField" gives "staticFieldI".
    std::string member(const char* kind) const { return std::string(kind) + Case::suffix; }

    JNIEnv* env = nullptr;
    // An empty class and a null object fill these members until SetUp assigns the real ones.
    JavaClass fixture{std::string()};
    JavaObject instance{nullptr};
    std::string methodDescriptor;
    std::string fieldDescriptor;
};

using ResultCases = ::testing::Types<BoolCase, UnsignedCharCase, SignedCharCase, UnsignedShortCase,
                                     ShortCase, IntCase, LongCase, FloatCase, DoubleCase,
                                     JobjectCase, JavaObjectCase, JavaArrayCase, StringCase>;
TYPED_TEST_SUITE(TypedFamilyTest, ResultCases);

TYPED_TEST(TypedFamilyTest, InstanceCallConvertsTheResult) {
    // Goes through the public call, which finds the method and checks for exceptions itself. For
    // jobject the bare result passes straight to expect(), which takes over its reference.
    TypeParam::expect(this->instance.call(this->member("instance"), TypeParam::prototype()));
}

TYPED_TEST(TypedFamilyTest, StaticCallConvertsTheResult) {
    const jmethodID id = getMethodId(this->env, this->fixture.getJClass(), this->member("static"),
                                     this->methodDescriptor, true);
    // Must stop here: JNI does not allow a call with a null method ID.
    ASSERT_NE(id, nullptr);
    // The template keyword is needed because the type of this->fixture depends on the test's type
    // parameter.
    const auto value = this->fixture.template _staticCall<typename TypeParam::T>(this->env, id);
    // The steps leave the check to the public call that uses them.
    jnicpp11::JniException::checkException(this->env);
    TypeParam::expect(value);
}

TYPED_TEST(TypedFamilyTest, InstanceFieldReadConvertsTheValue) {
    // The ID comes from the object's own class and is looked up as non-static, to match the read
    // through the instance.
    const jfieldID id = getFieldId(this->env, this->instance.getJClass(), this->member("field"),
                                   this->fieldDescriptor, false);
    ASSERT_NE(id, nullptr);
    const auto value = this->instance.template _field<typename TypeParam::T>(this->env, id);
    jnicpp11::JniException::checkException(this->env);
    TypeParam::expect(value);
}

TYPED_TEST(TypedFamilyTest, StaticFieldReadConvertsTheValue) {
    // Unlike the instance read, this needs the class alone, and the final true asks for a static
    // field.
    const jfieldID id = getFieldId(this->env, this->fixture.getJClass(),
                                   this->member("staticField"), this->fieldDescriptor, true);
    ASSERT_NE(id, nullptr);
    const auto value = this->fixture.template _staticField<typename TypeParam::T>(this->env, id);
    jnicpp11::JniException::checkException(this->env);
    TypeParam::expect(value);
}

TYPED_TEST(TypedFamilyTest, CallThatCannotBeMadeGivesTheZeroValue) {
    // The name is missing for every result type, so this covers the failure path of each
    // conversion.
    EXPECT_TRUE(isZero(this->instance.call("noSuchMethod", TypeParam::prototype())));
}

}  // namespace

namespace {

using jnicpp11::JniException;
using jnicpp11::toJString;
using velmora_test::fixtureLast;
using velmora_test::kMissingClass;
using velmora_test::StderrCapture;

// Gives each test the fixture class and runs its reset method first. Member initialisers run
// before SetUp, so the handle exists by the time reset is called.
class StaticCallVoidTest : public ::testing::Test {
  protected:
    void SetUp() override { fixture.staticCallVoid("reset"); }

    JNIEnv* env = Jni::getEnv();
    JavaClass fixture = JavaClass::getClass(kFixture);
};

TEST_F(StaticCallVoidTest, ArgumentsReachJavaThroughTheOverloadTheirTypesSelect) {
    JNIEnv* e = env;
    const JavaClass& c = fixture;
    // The text before the colon shows which overload ran and the rest shows the value it got. Two
    // rows change form on the way: 0xE9 prints as 233, and 4000000000 wraps to 4000000000 -
    // 4294967296 = -294967296 because Java's int is signed.
    const struct {
        const char* what;
        // Stored as a function so that the call runs inside the loop, under its row's trace, and
        // not while the table is being built.
        std::function<void()> call;
        const char* received;
    } cases[] = {
        {"int", [&] { c.staticCallVoid("setOperationMode", 1); }, "setOperationMode:1"},
        {"bool", [&] { c.staticCallVoid("take", true); }, "Z:true"},
        {"unsigned char", [&] { c.staticCallVoid("take", static_cast<unsigned char>(1)); },
         "Z:true"},
        {"signed char", [&] { c.staticCallVoid("take", static_cast<signed char>(-3)); }, "B:-3"},
        {"unsigned short", [&] { c.staticCallVoid("take", static_cast<unsigned short>(0xE9)); },
         "C:233"},
        {"short", [&] { c.staticCallVoid("take", static_cast<short>(-2)); }, "S:-2"},
        {"int", [&] { c.staticCallVoid("take", -7); }, "I:-7"},
        {"unsigned int", [&] { c.staticCallVoid("take", 4000000000u); }, "I:-294967296"},
        // Widened, sign and all, to the full jlong the variable argument list
        // carries, also where long has 32 bits.
        {"long", [&] { c.staticCallVoid("take", std::numeric_limits<long>::min()); },
         kWideLong ? "J:-9223372036854775808" : "J:-2147483648"},
        {"negative long", [&] { c.staticCallVoid("take", -5L); }, "J:-5"},
        {"float", [&] { c.staticCallVoid("take", 1.5f); }, "F:1.5"},
        {"double", [&] { c.staticCallVoid("take", -2.25); }, "D:-2.25"},
        {"std::string", [&] { c.staticCallVoid("take", std::string("abc")); }, "String:[abc]"},
        {"empty std::string", [&] { c.staticCallVoid("take", std::string()); }, "String:[]"},
        {"String handle", [&] { c.staticCallVoid("take", toJString("x")); }, "String:[x]"},
        {"handle typed as Object",
         [&] {
             const JavaObject text = toJString("y");
             // The object is still a String, but the handle's declared type decides the
             // descriptor, so the Object overload is chosen.
             c.staticCallVoid("take", text.asType(JavaClass::getClass("java/lang/Object")));
         },
         "Object:y"},
        {"jbyteArray",
         [&] {
             jbyteArray bytes = e->NewByteArray(3);
             c.staticCallVoid("take", bytes);
             // Passing a bare reference leaves it with the caller, so it is deleted here.
             e->DeleteLocalRef(bytes);
         },
         "[B:3"},
        {"jintArray",
         [&] {
             jintArray ints = e->NewIntArray(4);
             c.staticCallVoid("take", ints);
             e->DeleteLocalRef(ints);
         },
         "[I:4"},
        {"two texts and false",
         [&] { c.staticCallVoid("take", std::string("a"), std::string("b"), false); },
         "StringStringZ:a,b,false"},
        {"two texts and true",
         [&] { c.staticCallVoid("take", std::string("a"), std::string("b"), true); },
         "StringStringZ:a,b,true"},
        {"mixed", [&] { c.staticCallVoid("take", 1, 2L, 3.0, true, std::string("\xC3\xA9")); },
         "IJDZString:1,2,3.0,true,\xC3\xA9"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        row.call();
        EXPECT_FALSE(env->ExceptionCheck());
        // Reads the record back through the layer, so the text is modified UTF-8; for the rows
        // used here that equals plain UTF-8.
        EXPECT_EQ(fixtureLast(), row.received);
    }
}

TEST_F(StaticCallVoidTest, JavaExceptionIsDescribedOnceAndClearedAndTheCallerGoesOn) {
    StderrCapture err;
    fixture.staticCallVoid("fail", std::string("boom"));
    EXPECT_FALSE(env->ExceptionCheck());
    // count() also ends the capture, so anything printed afterwards goes to the real standard
    // error.
    EXPECT_EQ(err.count("java.lang.IllegalStateException: boom"), 1);

    // A normal call has to work straight after the failed one, which it could not with an
    // exception still pending.
    fixture.staticCallVoid("take", 5);
    EXPECT_EQ(fixtureLast(), "I:5");
}

TEST(InstanceCallTest, StringResultsOfNullThrowingAndEchoingMethods) {
    const JavaObject instance = JavaClass::getClass(kFixture).newObject();
    StderrCapture err;
    // A null String gives an empty result and not the prototype's text, which is why the prototype
    // is not empty here.
    EXPECT_EQ(instance.call("nullText", std::string("ignored")), "");
    EXPECT_EQ(instance.call("throwingText", std::string()), "");
    // The first string only names the result type; the second is the argument that Java receives.
    EXPECT_EQ(instance.call("echo", std::string(), std::string("a\xC3\xA9")), "a\xC3\xA9");
    EXPECT_FALSE(Jni::getEnv()->ExceptionCheck());
    EXPECT_EQ(err.count("java.lang.IllegalArgumentException: no text"), 1);
}

TEST(InstanceCallTest, VoidResultAndStateKeptByTheObject) {
    const JavaObject instance = JavaClass::getClass(kFixture).newObject();
    JNIEnv* env = Jni::getEnv();
    // The ID is looked up once and used for both calls, as a method ID stays valid while its class
    // is loaded.
    const jmethodID increment =
        getMethodId(env, instance.getJClass(), "increment", MethodSignature::getVoid(), false);
    for (int i = 0; i < 2; ++i) {
        instance._call<void>(env, increment);
        JniException::checkException(env);
    }
    const jfieldID counter = getFieldId(env, instance.getJClass(), "counter", "I", false);
    // A count of 2 shows that both calls reached the same object and that its state lasted between
    // them.
    EXPECT_EQ(instance._field<int>(env, counter), 2);
}

TEST(CallFailureTest, CallsThatCannotBeMadeLogWhyAndReturnNormally) {
    const struct {
        const char* what;
        std::function<void()> call;
        // The exact line expected in the log. In instance calls the first value after the name is
        // the result type, so ("nope", 0, string) is reported as (Ljava/lang/String;)I; a
        // constructor's result is void, so newObject(5) gives (I)V.
        const char* logged;
    } cases[] = {
        {"missing static method", [] { JavaClass::getClass(kFixture).staticCallVoid("nope", 1); },
         "Method `nope` for `(I)V` not found."},
        {"missing instance method",
         [] { EXPECT_EQ(toJString("abc").call("nope", 0, std::string("x")), 0); },
         "Method `nope` for `(Ljava/lang/String;)I` not found."},
        {"missing constructor",
         [] { EXPECT_TRUE(JavaClass::getClass(kFixture).newObject(5) == nullptr); },
         "Method `<init>` for `(I)V` not found."},
        {"class not found", [] { JavaClass(kMissingClass).staticCallVoid("run"); },
         "Class `com/velmora/jnitest/Missing` for `run` not resolved."},
        {"invalid class handle", [] { EXPECT_TRUE(JavaClass(nullptr).newObject() == nullptr); },
         "Class `` for `<init>` not resolved."},
        {"null object",
         [] { EXPECT_EQ(JavaObject::null("java/lang/String").call("length", 0), 0); },
         "Null object for `length`."},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.what);
        android_log::LogCapture log;
        row.call();
        // A failed JNI lookup raises a Java exception, so this checks that the layer cleared it
        // before returning.
        EXPECT_FALSE(Jni::getEnv()->ExceptionCheck());
        const std::vector<std::string> errors = velmora_test::messages(log, ANDROID_LOG_ERROR);
        // Looks for the line anywhere among the errors, so a row may log other errors as well.
        EXPECT_NE(std::find(errors.begin(), errors.end(), row.logged), errors.end())
            << "logged: " << ::testing::PrintToString(errors);
    }
}

// Every kind of call the layer makes, each handle gone by the end.
void everyKindOfCall(int i) {
    // Results are dropped on purpose: temporary handles have to let go of their references at the
    // end of each statement, and the two named ones when the function returns.
    const JavaClass fixture = JavaClass::getClass(kFixture);
    fixture.staticCallVoid("take", std::to_string(i));
    // Includes an empty text, which is converted differently from a filled one, and a flag that
    // alternates with i.
    fixture.staticCallVoid("take", std::string("a"), std::string(), i % 2 == 0);
    fixture.staticCallVoid("setOperationMode", i);
    const JavaObject instance = fixture.newObject();
    instance.call("echo", std::string(), std::string("text"));
    instance.call("nullText", std::string());
    instance.call("instanceObject", JavaObject::null("java/lang/Object")).getClassPath();
    instance.call("instanceArray", JavaArray<JavaObject>::null("java/lang/String"));
    instance.call("instanceJ", 0L);
    jnicpp11::fromJString(toJString("\xC3\xA9"), "");
    toJString("");
    JavaClass(kFixture).getJClass();
    // Wraps a class reference still owned by fixture, so the new handle must not release it.
    JavaClass(fixture.getJClass()).getClassPath();
    instance.getTypeSignature();
    fixtureLast();
}

// The VM counts the live references (tests/support/jni_reference_counter.h):
// a reference left behind per call shows as thousands, on a thread that stays
// attached (a game thread) as well as in a native method that does not
// return for a long time. A planted leak proves the count sees one.
TEST(LocalReferenceTest, ManyCallsLeaveNoReferenceBehindOnAnyKindOfThread) {
    // The first three rows demand no growth at all. The last two plant a known number of
    // references to show that the counter would notice a leak, and need fewer calls for that.
    const struct {
        const char* name;
        std::function<void(const std::function<void()>&)> runOn;
        int calls;
        int leakedLocals;   // planted, per call
        int leakedGlobals;  // planted, per call
    } rows[] = {
        {"native thread the layer attached", velmora_test::runOnNativeThread, 5000, 0, 0},
        {"native method on a Java thread",
         [](const std::function<void()>& fn) {
             // Checks that the Java thread really ran the work; otherwise the row could pass
             // without testing anything.
             EXPECT_TRUE(velmora_test::runOnJavaThread([&fn](JNIEnv*) { fn(); }));
         },
         5000, 0, 0},
        {"main thread", [](const std::function<void()>& fn) { fn(); }, 5000, 0, 0},
        {"native thread, one local planted per call", velmora_test::runOnNativeThread, 500, 1, 0},
        {"native thread, one global planted per call", velmora_test::runOnNativeThread, 500, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.runOn([&row] {
            // Fetched inside the callback because a JNI environment belongs to one thread, and
            // runOn decides which thread that is.
            JNIEnv* env = Jni::getEnv();
            everyKindOfCall(-1);  // whatever the VM sets up on first use
            const velmora_test::JniReferenceCounts before =
                velmora_test::countJniReferences(velmora_test::jvm());
            ASSERT_TRUE(before.ok()) << before.error;
            // Remembers the planted references so that they can be deleted after the count.
            std::vector<jobject> planted;
            for (int i = 0; i < row.calls; ++i) {
                everyKindOfCall(i);
                for (int k = 0; k < row.leakedLocals; ++k) {
                    planted.push_back(env->NewStringUTF("planted"));
                }
                for (int k = 0; k < row.leakedGlobals; ++k) {
                    const jobject local = env->NewStringUTF("planted");
                    planted.push_back(env->NewGlobalRef(local));
                    // Only the global reference is meant to remain, so the local one it was made
                    // from must not add to the thread's count.
                    env->DeleteLocalRef(local);
                }
            }
            const velmora_test::JniReferenceCounts after =
                velmora_test::countJniReferences(velmora_test::jvm());
            ASSERT_TRUE(after.ok()) << after.error;
            // With 500 calls and one planted local the difference must be exactly 500; with
            // nothing planted it must be 0.
            EXPECT_EQ(after.threadLocals - before.threadLocals, row.calls * row.leakedLocals);
            EXPECT_EQ(after.globals - before.globals, row.calls * row.leakedGlobals);
            // Runs on the thread that planted them, as a local reference is valid only there. A
            // row plants just one kind, so a single test picks the right delete function.
            for (jobject ref : planted) {
                if (row.leakedGlobals > 0) {
                    env->DeleteGlobalRef(ref);
                } else {
                    env->DeleteLocalRef(ref);
                }
            }
        });
    }
}

}  // namespace
