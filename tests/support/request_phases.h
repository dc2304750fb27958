// Workers caught in a chosen phase of a request while the VM is destroyed.
// Each worker thread says where it wants to be held; when it gets there it is
// counted and held for a while, then goes on as if nothing happened. The
// phases outside Java are held in native code, where a thread of a VM that is
// being destroyed parks at its next step into the VM:
//   - attaching: inside AttachCurrentThread (a JVMTI ThreadStart callback);
//   - beforeTheCall: the request's first JNI step (PushLocalFrame), with the
//     thread's environment in hand;
//   - afterTheCall: the request's last (PopLocalFrame), after the Java method
//     returned;
//   - detaching: inside DetachCurrentThread at the thread's exit (a JVMTI
//     ThreadEnd callback).
// Inside the Java method is the Java side's to hold (a wrapper double or the
// store's own lock). The two JNI steps are hooked in the worker's own
// environment only (its function table pointer is swapped for a copy), so no
// other thread, and no -Xcheck:jni table, is touched.
#pragma once

#include <jni.h>

#include <functional>
#include <string>

namespace velmora_test {

enum class RequestPhase { attaching, beforeTheCall, insideJava, afterTheCall, detaching };

const char* phaseName(RequestPhase phase);

// The JVMTI thread events of `vm`, once per process; false with the reason.
bool installThreadEventHolds(JavaVM* vm, std::string& error);

// The calling thread is held `holdMs` the next time it reaches `phase`. For
// beforeTheCall and afterTheCall the thread must be attached already: its
// environment's table is swapped here.
bool holdCallingThreadAt(RequestPhase phase, int holdMs, JavaVM* vm, std::string& error);

// Threads caught in a held phase so far.
int threadsHeld();

// One case: `workers` threads each make one request and are held in `phase`
// for `holdMs`; once all are held the VM is destroyed, and every worker
// thread must end within holdMs and three seconds more.
struct InFlightCase {
    RequestPhase phase = RequestPhase::insideJava;
    JavaVM* vm = nullptr;
    int workers = 4;
    int holdMs = 400;
    std::function<void()> request;  // one request, on a worker
    // insideJava only: how many workers the Java side holds now (called on
    // the destroying thread, before the destruction).
    std::function<int()> heldInJava;
    std::function<void()> destroyVm;
};

// Runs the case and ends the process (threads parked in a destroyed VM may
// keep it from exiting otherwise): exit code 0 and "N of N workers returned"
// when every worker ended, 1 when some did not, 2 when the workers never got
// to the phase. For EXPECT_EXIT.
[[noreturn]] void destroyWithWorkersHeld(const InFlightCase& inFlight);

}  // namespace velmora_test
