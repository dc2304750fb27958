// A handle naming a Java class and, once resolved, owning a global reference.
// Include it through jnicpp11.h, which also brings the call templates.
#pragma once

#include <jni.h>

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>

#include "VelmoraIAPExport.h"

namespace jnicpp11 {

class JavaObject;

// A Java class by its slash-separated class path ("java/lang/String"). The
// handle is invalid (no path, no reference), named (a path, not yet resolved)
// or resolved (a global reference, with or without a path). Copies share the
// global reference; the last copy to go deletes it on the releasing thread's
// environment. Resolved handles may be copied and used on any thread, but one
// handle must not be resolved (getJClass, getClassPath) from two threads at
// once: those write its caches without a lock.
class VELMORA_IAP_API JavaClass {
  public:
    // Takes its own global reference to cls; the caller keeps cls.
    explicit JavaClass(jclass cls);
    // Named; resolved by the first getJClass.
    explicit JavaClass(const std::string& path);
    JavaClass(jclass cls, const std::string& path);
    JavaClass(const JavaClass& other) = default;
    JavaClass& operator=(const JavaClass& other) = default;
    virtual ~JavaClass();

    // Looks the class up now; a class that is not found gives a named handle
    // whose getJClass tries again, no environment an invalid handle.
    static JavaClass getClass(const std::string& path);

    // The class reference, resolving it by path if needed; null if unresolved.
    jclass getJClass() const;
    // The class path, asking Java for the class name when it is not known;
    // "java/lang/Object" when it cannot be had.
    std::string getClassPath() const;
    // "L" + getClassPath() + ";".
    std::string getTypeSignature() const;
    // The thread's environment, after trying to resolve the class.
    JNIEnv* checkAndGetEnv() const;

    // Whether the class is resolved; neither resolves it.
    explicit operator bool() const;
    bool operator==(std::nullptr_t) const;

    // Calls the static void method `name`, its descriptor derived from the
    // argument types; std::string arguments go as new Java Strings. A pending
    // Java exception is printed and cleared; failures are logged, nothing is
    // thrown. A text the VM cannot make into a String (out of memory) stops
    // the call before Java sees it, as do the other typed calls.
    template <typename... Args>
    void staticCallVoid(const std::string& name, Args... args) const;

    // Constructs an instance with the constructor matching the arguments; a
    // handle holding null on failure.
    template <typename... Args>
    JavaObject newObject(Args... args) const;

    // Steps below the public calls. They use the class reference as held and
    // do not resolve it; JNI is not called with a null class or identifier.
    JavaObject _newObject(JNIEnv* env, jmethodID id, ...) const;
    template <typename R, typename... Holders>
    R _staticCall(JNIEnv* env, jmethodID id, const Holders&... holders) const;
    template <typename R>
    R __staticCall(JNIEnv* env, jmethodID id, ...) const;
    template <typename R>
    R _staticField(JNIEnv* env, jfieldID id) const;
    // Whether a call of member `name` can be made on env and this class; logs
    // why not. The typed calls' first step (internal/TypedCalls.h), in the
    // game's code where it instantiates them.
    bool canCall(JNIEnv* env, const std::string& name) const;

  private:
    friend class JavaObject;

    mutable std::string classPath;
    mutable std::shared_ptr<std::remove_pointer<jclass>::type> classRef;
};

}  // namespace jnicpp11

// JavaObject, which the member templates return, and with it their
// definitions: the header alone is enough to call them.
#include "jnicpp11/JavaObject.h"  // IWYU pragma: export
