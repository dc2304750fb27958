// Internal to the JNI layer: the typed call and field families, one per
// result type, and the definitions of the call templates of JavaClass and
// JavaObject. JavaClass.h and JavaObject.h include it after their class is
// complete, so either alone gives its calls.
#pragma once
// IWYU pragma: private, include "jnicpp11.h"

#include <jni.h>

#include <cstdarg>
#include <string>
#include <tuple>
#include <utility>

#include "jnicpp11/Args.h"
#include "jnicpp11/EnvUtil.h"
#include "jnicpp11/JavaArray.h"
#include "jnicpp11/JavaClass.h"
#include "jnicpp11/JavaObject.h"
#include "jnicpp11/JavaString.h"
#include "jnicpp11/JniException.h"
#include "jnicpp11/MethodSignature.h"
#include "jnicpp11/internal/Portability.h"

namespace jnicpp11 {
namespace internal {

// The JNI functions and the result conversion for result type R. No entry,
// no such result type.
template <typename R>
struct ResultFamily;

template <typename R, typename J>
R fromJava(J value) {
    return static_cast<R>(value);
}

template <>
inline long fromJava<long, jlong>(jlong value) {
    return toNativeLong(value);
}

// JNI gives the zero value of its kind to a call that threw; the same value
// stands for a call that could not be made.
template <typename R, typename J, J (JNIEnv::*CallV)(jobject, jmethodID, va_list),
          J (JNIEnv::*StaticCallV)(jclass, jmethodID, va_list),
          J (JNIEnv::*Field)(jobject, jfieldID), J (JNIEnv::*StaticField)(jclass, jfieldID)>
struct PrimitiveFamily {
    static R zero() { return R(); }
    static R call(JNIEnv* env, jobject obj, jmethodID id, va_list args) {
        return fromJava<R, J>((env->*CallV)(obj, id, args));
    }
    static R staticCall(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
        return fromJava<R, J>((env->*StaticCallV)(cls, id, args));
    }
    static R field(JNIEnv* env, jobject obj, jfieldID id) {
        return fromJava<R, J>((env->*Field)(obj, id));
    }
    static R staticField(JNIEnv* env, jclass cls, jfieldID id) {
        return fromJava<R, J>((env->*StaticField)(cls, id));
    }
};

#define JNICPP11_PRIMITIVE_FAMILY(Type, JType, Name)                                     \
    template <>                                                                          \
    struct ResultFamily<Type>                                                            \
        : PrimitiveFamily<Type, JType, &JNIEnv::Call##Name##MethodV,                     \
                          &JNIEnv::CallStatic##Name##MethodV, &JNIEnv::Get##Name##Field, \
                          &JNIEnv::GetStatic##Name##Field> {}

// bool: true when the JNI boolean is non-zero; unsigned char: the byte as is.
JNICPP11_PRIMITIVE_FAMILY(bool, jboolean, Boolean);
JNICPP11_PRIMITIVE_FAMILY(unsigned char, jboolean, Boolean);
JNICPP11_PRIMITIVE_FAMILY(signed char, jbyte, Byte);
JNICPP11_PRIMITIVE_FAMILY(unsigned short, jchar, Char);
JNICPP11_PRIMITIVE_FAMILY(short, jshort, Short);
JNICPP11_PRIMITIVE_FAMILY(int, jint, Int);
JNICPP11_PRIMITIVE_FAMILY(long, jlong, Long);
JNICPP11_PRIMITIVE_FAMILY(float, jfloat, Float);
JNICPP11_PRIMITIVE_FAMILY(double, jdouble, Double);

#undef JNICPP11_PRIMITIVE_FAMILY

// Object results: the reference as JNI gives it, then converted by Adopt.
template <typename R, R (*Adopt)(JNIEnv*, jobject)>
struct ObjectFamily {
    static R zero() { return Adopt(nullptr, nullptr); }
    static R call(JNIEnv* env, jobject obj, jmethodID id, va_list args) {
        return Adopt(env, env->CallObjectMethodV(obj, id, args));
    }
    static R staticCall(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
        return Adopt(env, env->CallStaticObjectMethodV(cls, id, args));
    }
    static R field(JNIEnv* env, jobject obj, jfieldID id) {
        return Adopt(env, env->GetObjectField(obj, id));
    }
    static R staticField(JNIEnv* env, jclass cls, jfieldID id) {
        return Adopt(env, env->GetStaticObjectField(cls, id));
    }
};

// The caller owns the bare local reference.
inline jobject adoptRaw(JNIEnv*, jobject ref) {
    return ref;
}
inline JavaObject adoptObject(JNIEnv*, jobject ref) {
    return JavaObject(ref);
}
inline JavaArray<JavaObject> adoptArray(JNIEnv*, jobject ref) {
    return JavaArray<JavaObject>(ref);
}
// The text, "" for a null string; the local reference is deleted once read.
// The JNI wants a call's exception state queried before the next JNI step
// (-Xcheck:jni warns otherwise); the query leaves the exception pending for
// the public call's check, and a call that threw gave null, which is not read.
inline std::string adoptString(JNIEnv* env, jobject ref) {
    if (ref && env->ExceptionCheck()) {
        env->DeleteLocalRef(ref);
        return std::string();
    }
    return fromJString(static_cast<jstring>(ref), std::string(), true);
}

template <>
struct ResultFamily<jobject> : ObjectFamily<jobject, adoptRaw> {};
template <>
struct ResultFamily<JavaObject> : ObjectFamily<JavaObject, adoptObject> {};
template <>
struct ResultFamily<JavaArray<JavaObject>> : ObjectFamily<JavaArray<JavaObject>, adoptArray> {};
template <>
struct ResultFamily<std::string> : ObjectFamily<std::string, adoptString> {};

template <>
struct ResultFamily<void> {
    static void zero() {}
    static void call(JNIEnv* env, jobject obj, jmethodID id, va_list args) {
        env->CallVoidMethodV(obj, id, args);
    }
    static void staticCall(JNIEnv* env, jclass cls, jmethodID id, va_list args) {
        env->CallStaticVoidMethodV(cls, id, args);
    }
};

// Makes one holder per argument, first to last (a braced list fixes the
// order), runs call with them, and destroys them before returning. When a
// text cannot be made, call does not run: the failure (its Java error already
// described and cleared by the conversion) is logged once, naming the member
// `name`, and the zero value of R is returned.
template <typename Call, typename Tuple, size_t... I>
decltype(auto) applyHolders(Call& call, const Tuple& holders, std::index_sequence<I...>) {
    return call(std::get<I>(holders)...);
}

template <typename R, typename Call, typename... Args>
R withHolders(const std::string& name, Call call, const Args&... args) {
    bool textNotMade = false;
    const std::tuple<decltype(makeArg(args))...> holders{makeArgUnless(textNotMade, args)...};
    if (textNotMade) {
        JniException("A text for `" + name +
                     "` could not be made into a Java String; the call is not made.")
            .log();
        return ResultFamily<R>::zero();
    }
    return applyHolders(call, holders, std::index_sequence_for<Args...>());
}

}  // namespace internal

template <typename R>
R JavaClass::__staticCall(JNIEnv* env, jmethodID id, ...) const {
    jclass cls = classRef.get();
    if (!env || !cls || !id) {
        return internal::ResultFamily<R>::zero();
    }
    va_list args;
    va_start(args, id);
    R result = internal::ResultFamily<R>::staticCall(env, cls, id, args);
    va_end(args);
    return result;
}

template <>
inline void JavaClass::__staticCall<void>(JNIEnv* env, jmethodID id, ...) const {
    jclass cls = classRef.get();
    if (!env || !cls || !id) {
        return;
    }
    va_list args;
    va_start(args, id);
    internal::ResultFamily<void>::staticCall(env, cls, id, args);
    va_end(args);
}

template <typename R, typename... Holders>
R JavaClass::_staticCall(JNIEnv* env, jmethodID id, const Holders&... holders) const {
    return __staticCall<R>(env, id, adaptArg(holders)...);
}

template <typename R>
R JavaClass::_staticField(JNIEnv* env, jfieldID id) const {
    jclass cls = classRef.get();
    if (!env || !cls || !id) {
        return internal::ResultFamily<R>::zero();
    }
    return internal::ResultFamily<R>::staticField(env, cls, id);
}

template <typename... Args>
void JavaClass::staticCallVoid(const std::string& name, Args... args) const {
    JNIEnv* env = checkAndGetEnv();
    if (!canCall(env, name)) {
        return;
    }
    const jmethodID id =
        env_util::getMethodId(env, classRef.get(), name, MethodSignature::getVoid(args...), true);
    if (!id) {
        return;
    }
    internal::withHolders<void>(
        name, [&](const auto&... holders) { _staticCall<void>(env, id, holders...); }, args...);
    JniException::checkException(env);
}

template <typename... Args>
JavaObject JavaClass::newObject(Args... args) const {
    JNIEnv* env = checkAndGetEnv();
    if (!canCall(env, "<init>")) {
        return JavaObject(nullptr);
    }
    const jmethodID id = env_util::getMethodId(env, classRef.get(), "<init>",
                                               MethodSignature::getVoid(args...), false);
    if (!id) {
        return JavaObject(nullptr);
    }
    JavaObject result = internal::withHolders<JavaObject>(
        "<init>", [&](const auto&... holders) { return _newObject(env, id, adaptArg(holders)...); },
        args...);
    JniException::checkException(env);
    return result;
}

template <typename R>
R JavaObject::__call(JNIEnv* env, jmethodID id, ...) const {
    jobject obj = objectRef.get();
    if (!env || !obj || !id) {
        return internal::ResultFamily<R>::zero();
    }
    va_list args;
    va_start(args, id);
    R result = internal::ResultFamily<R>::call(env, obj, id, args);
    va_end(args);
    return result;
}

template <>
inline void JavaObject::__call<void>(JNIEnv* env, jmethodID id, ...) const {
    jobject obj = objectRef.get();
    if (!env || !obj || !id) {
        return;
    }
    va_list args;
    va_start(args, id);
    internal::ResultFamily<void>::call(env, obj, id, args);
    va_end(args);
}

template <typename R, typename... Holders>
R JavaObject::_call(JNIEnv* env, jmethodID id, const Holders&... holders) const {
    return __call<R>(env, id, adaptArg(holders)...);
}

template <typename R>
R JavaObject::_field(JNIEnv* env, jfieldID id) const {
    jobject obj = objectRef.get();
    if (!env || !obj || !id) {
        return internal::ResultFamily<R>::zero();
    }
    return internal::ResultFamily<R>::field(env, obj, id);
}

template <typename R, typename... Args>
R JavaObject::call(const std::string& name, const R& resultPrototype, Args... args) const {
    JNIEnv* env = checkAndGetEnv();
    if (!objectRef) {
        JniException("Null object for `" + name + "`.").log();
        return internal::ResultFamily<R>::zero();
    }
    if (!javaClass.canCall(env, name)) {
        return internal::ResultFamily<R>::zero();
    }
    const jmethodID id = env_util::getMethodId(
        env, javaClass.classRef.get(), name, MethodSignature::get(resultPrototype, args...), false);
    if (!id) {
        return internal::ResultFamily<R>::zero();
    }
    R result = internal::withHolders<R>(
        name, [&](const auto&... holders) { return _call<R>(env, id, holders...); }, args...);
    JniException::checkException(env);
    return result;
}

}  // namespace jnicpp11
