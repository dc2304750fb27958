#pragma once
// A Java VM started inside this process, as Android gives an app one: the VM
// through the invocation API, with the calling thread attached, and an
// application class loader over the app's own jars, so that its classes are
// not on the system class path. The sandbox store (VelmoraSandbox.cpp) and
// the test harness (tests/support/jvm_test_environment.cpp) both start theirs
// with it. Not installed: it serves those two only.
//
// Failures are reported, never thrown: a null result and the reason in
// `error`, with Java's own message when the VM threw.

#include <jni.h>

#include <string>
#include <vector>

namespace velmora {
namespace embedded_vm {

// Creates the process's one VM with these options (JNI 1.8 arguments; an
// option the VM does not know is refused), the calling thread attached as
// its main thread and its environment in `env`.
JavaVM* create(const std::vector<std::string>& options, JNIEnv*& env, std::string& error);

// new URLClassLoader(name, the paths' URLs, the system class loader), as a
// global reference. An empty name leaves the loader unnamed.
jobject newApplicationClassLoader(JNIEnv* env, const std::vector<std::string>& paths,
                                  const std::string& name, std::string& error);

// The pending Java exception as text ("class: message", with its causes),
// cleared; empty when none is pending.
std::string takeException(JNIEnv* env);

}  // namespace embedded_vm
}  // namespace velmora
