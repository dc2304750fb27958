// A handle owning a local reference to a Java object, with its class.
// Include it through jnicpp11.h, which also brings the call templates.
#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "VelmoraIAPExport.h"
#include "jnicpp11/JavaClass.h"

namespace jnicpp11 {

// Adopts a local reference (a JNI result) and deletes it as a local reference
// when the last copy goes. So a JavaObject lives and dies on the thread, and
// within the native call, that made its reference; handing it a global or
// borrowed reference is a caller's error. A last copy that goes on another
// thread (or after its thread was detached) deletes nothing and attaches no
// thread: the reference is left to its own thread's frame, and one log line
// per reference says so. Copies and asType share the
// reference. A resolved class given at construction is kept; an unresolved one
// (a path, or nothing) gives way to the object's run-time class when the class
// is first needed while the object is non-null.
class VELMORA_IAP_API JavaObject {
  public:
    explicit JavaObject(jobject obj);
    JavaObject(jobject obj, jclass cls);
    JavaObject(jobject obj, const JavaClass& cls);
    JavaObject(jobject obj, const std::string& classPath);
    JavaObject(const JavaObject& other) = default;
    JavaObject& operator=(const JavaObject& other) = default;
    virtual ~JavaObject();

    // A typed null, the prototype of a handle result.
    static JavaObject null(const std::string& classPath);

    jobject getJObject() const;
    // The object's class, asking the object for it when not yet resolved.
    jclass getJClass() const;
    virtual std::string getClassPath() const;
    virtual std::string getTypeSignature() const;
    // A handle sharing this object reference, with cls as its class.
    JavaObject asType(const JavaClass& cls) const;
    // The thread's environment, after trying to resolve the class.
    JNIEnv* checkAndGetEnv() const;

    // Whether the object reference is non-null.
    explicit operator bool() const;
    bool operator==(std::nullptr_t) const;

    // Calls the instance method `name`; resultPrototype only selects the
    // result type and descriptor (an empty string for a std::string result,
    // JavaObject::null(path) for a handle). A pending Java exception is
    // printed and cleared; on failure the zero value of R is returned, also
    // when a std::string argument cannot be made into a Java String: the
    // method is then not called.
    template <typename R, typename... Args>
    R call(const std::string& name, const R& resultPrototype, Args... args) const;

    // Steps below the public call; JNI is not called with a null object or
    // identifier.
    template <typename R, typename... Holders>
    R _call(JNIEnv* env, jmethodID id, const Holders&... holders) const;
    template <typename R>
    R __call(JNIEnv* env, jmethodID id, ...) const;
    template <typename R>
    R _field(JNIEnv* env, jfieldID id) const;

  private:
    using ObjectRef = std::shared_ptr<std::remove_pointer<jobject>::type>;

    VELMORA_IAP_HIDDEN JavaObject(const ObjectRef& ref, const JavaClass& cls);

    ObjectRef objectRef;
    mutable JavaClass javaClass;
};

}  // namespace jnicpp11

// The member templates' definitions, once the class is complete: the header
// alone is enough to call them. Args.h, JavaArray.h and JavaString.h, whose
// classes derive from this one and which the definitions need, include them
// at their own end instead.
#ifndef JNICPP11_DEFER_TYPED_CALLS
#include "jnicpp11/internal/TypedCalls.h"  // IWYU pragma: export
#endif
