#include "support/request_phases.h"

#include <jvmti.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora_test {
namespace {

std::atomic<int> held{0};

// The calling thread's wish; plain thread-locals, readable in a thread-key
// destructor at the thread's exit.
thread_local RequestPhase wantedPhase = RequestPhase::insideJava;
thread_local bool wanting = false;
thread_local int wantedHoldMs = 0;

void holdIfWanted(RequestPhase phase) {
    if (!wanting || wantedPhase != phase) {
        return;
    }
    wanting = false;
    held.fetch_add(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(wantedHoldMs));
}

void JNICALL onThreadStart(jvmtiEnv*, JNIEnv*, jthread) {
    holdIfWanted(RequestPhase::attaching);
}

void JNICALL onThreadEnd(jvmtiEnv*, JNIEnv*, jthread) {
    holdIfWanted(RequestPhase::detaching);
}

// The VM's own functions, taken from the first worker's table; every
// environment of a VM shares one table.
std::once_flag tableOnce;
JNINativeInterface_ hookedTable;
jint(JNICALL* pushLocalFrame)(JNIEnv*, jint) = nullptr;
jobject(JNICALL* popLocalFrame)(JNIEnv*, jobject) = nullptr;

jint JNICALL heldPushLocalFrame(JNIEnv* env, jint capacity) {
    holdIfWanted(RequestPhase::beforeTheCall);
    return pushLocalFrame(env, capacity);
}

jobject JNICALL heldPopLocalFrame(JNIEnv* env, jobject result) {
    holdIfWanted(RequestPhase::afterTheCall);
    return popLocalFrame(env, result);
}

}  // namespace

const char* phaseName(RequestPhase phase) {
    switch (phase) {
        case RequestPhase::attaching:
            return "attaching";
        case RequestPhase::beforeTheCall:
            return "beforeTheCall";
        case RequestPhase::insideJava:
            return "insideJava";
        case RequestPhase::afterTheCall:
            return "afterTheCall";
        case RequestPhase::detaching:
            return "detaching";
    }
    return "?";
}

bool installThreadEventHolds(JavaVM* vm, std::string& error) {
    jvmtiEnv* jvmti = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&jvmti), JVMTI_VERSION_1_2) != JNI_OK) {
        error = "no JVMTI environment";
        return false;
    }
    jvmtiEventCallbacks callbacks;
    std::memset(&callbacks, 0, sizeof callbacks);
    callbacks.ThreadStart = onThreadStart;
    callbacks.ThreadEnd = onThreadEnd;
    if (jvmti->SetEventCallbacks(&callbacks, sizeof callbacks) != JVMTI_ERROR_NONE ||
        jvmti->SetEventNotificationMode(JVMTI_ENABLE, JVMTI_EVENT_THREAD_START, nullptr) !=
            JVMTI_ERROR_NONE ||
        jvmti->SetEventNotificationMode(JVMTI_ENABLE, JVMTI_EVENT_THREAD_END, nullptr) !=
            JVMTI_ERROR_NONE) {
        error = "the JVMTI thread events cannot be enabled";
        return false;
    }
    return true;
}

bool holdCallingThreadAt(RequestPhase phase, int holdMs, JavaVM* vm, std::string& error) {
    if (phase == RequestPhase::beforeTheCall || phase == RequestPhase::afterTheCall) {
        void* found = nullptr;
        if (vm->GetEnv(&found, JNI_VERSION_1_6) != JNI_OK) {
            error = "the thread is not attached";
            return false;
        }
        JNIEnv* const env = static_cast<JNIEnv*>(found);
        std::call_once(tableOnce, [env] {
            hookedTable = *env->functions;
            pushLocalFrame = hookedTable.PushLocalFrame;
            popLocalFrame = hookedTable.PopLocalFrame;
            hookedTable.PushLocalFrame = heldPushLocalFrame;
            hookedTable.PopLocalFrame = heldPopLocalFrame;
        });
        env->functions = &hookedTable;
    }
    wantedPhase = phase;
    wantedHoldMs = holdMs;
    wanting = true;
    return true;
}

int threadsHeld() {
    return held.load();
}

namespace {

struct Worker {
    const InFlightCase* inFlight;
    std::string error;
};

void* runWorker(void* argument) {
    Worker& worker = *static_cast<Worker*>(argument);
    const InFlightCase& inFlight = *worker.inFlight;
    const RequestPhase phase = inFlight.phase;
    if (phase == RequestPhase::beforeTheCall || phase == RequestPhase::afterTheCall) {
        // Attached by the library first, as a game's worker after its first
        // request.
        inFlight.request();
    }
    if (phase != RequestPhase::insideJava &&
        !holdCallingThreadAt(phase, inFlight.holdMs, inFlight.vm, worker.error)) {
        return nullptr;
    }
    inFlight.request();
    return nullptr;
}

[[noreturn]] void report(int code, const char* format, int a, int b, const char* phase) {
    std::fprintf(stderr, format, a, b, phase);
    std::fprintf(stderr, "\n");
    std::fflush(stderr);
    _exit(code);
}

}  // namespace

void destroyWithWorkersHeld(const InFlightCase& inFlight) {
    using Clock = std::chrono::steady_clock;
    const char* const phase = phaseName(inFlight.phase);
    std::vector<Worker> workers(static_cast<size_t>(inFlight.workers),
                                Worker{&inFlight, std::string()});
    std::vector<pthread_t> threads;
    for (Worker& worker : workers) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, runWorker, &worker) != 0) {
            report(2, "%d of %d workers started (%s)", static_cast<int>(threads.size()),
                   inFlight.workers, phase);
        }
        threads.push_back(thread);
    }
    const auto heldNow = [&inFlight] {
        return inFlight.phase == RequestPhase::insideJava ? inFlight.heldInJava() : threadsHeld();
    };
    const Clock::time_point reachBound = Clock::now() + std::chrono::seconds(10);
    while (heldNow() < inFlight.workers && Clock::now() < reachBound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (heldNow() < inFlight.workers) {
        for (const Worker& worker : workers) {
            if (!worker.error.empty()) {
                std::fprintf(stderr, "worker: %s\n", worker.error.c_str());
            }
        }
        report(2, "%d of %d workers reached the phase (%s)", heldNow(), inFlight.workers, phase);
    }

    inFlight.destroyVm();

    timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    const long boundMs = inFlight.holdMs + 3000;
    until.tv_sec += boundMs / 1000;
    until.tv_nsec += (boundMs % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    int ended = 0;
    for (pthread_t thread : threads) {
        if (pthread_timedjoin_np(thread, nullptr, &until) == 0) {
            ++ended;
        }
    }
    report(ended == inFlight.workers ? 0 : 1, "%d of %d workers returned (%s)", ended,
           inFlight.workers, phase);
}

}  // namespace velmora_test
