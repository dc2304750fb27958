// Helpers shared by the JNI layer's VM tests.
#pragma once

#include <android/log.h>
#include <android_log_capture.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "jnicpp11.h"
#include "support/jvm_test_environment.h"

namespace velmora_test {

constexpr const char* kFixture = "com/velmora/jnitest/Fixture";
constexpr const char* kMissingClass = "com/velmora/jnitest/Missing";
// How a lookup of kMissingClass is described: the layer looks classes up
// through the app class loader (Class.forName), not with FindClass.
constexpr const char* kMissingClassError =
    "java.lang.ClassNotFoundException: com.velmora.jnitest.Missing";
constexpr const char* kTag = "JniCpp11";

// Runs fn on a new native thread, which the VM has never seen, and joins it:
// by then the thread has exited and its thread-exit hooks have run.
inline void runOnNativeThread(const std::function<void()>& fn) {
    std::thread(fn).join();
}

// Who lets go of a handle's last copy.
enum class Releaser {
    OwnThread,           // the thread that made it
    UnattachedThread,    // a native thread the VM has never seen
    GameAttachedThread,  // a thread the game attached itself, and detaches
};

// Runs release on the thread `who` names and joins it; gives the calling
// thread's VM status as seen on that thread right after release, without
// going through the layer (JNI_OK or JNI_EDETACHED).
inline jint releaseOn(Releaser who, const std::function<void()>& release) {
    JavaVM* const vm = velmora_test::jvm();
    const auto statusHere = [vm] {
        void* env = nullptr;
        return vm->GetEnv(&env, JNI_VERSION_1_4);
    };
    if (who == Releaser::OwnThread) {
        release();
        return statusHere();
    }
    jint status = JNI_ERR;
    runOnNativeThread([&] {
        JNIEnv* own = nullptr;
        if (who == Releaser::GameAttachedThread &&
            vm->AttachCurrentThread(reinterpret_cast<void**>(&own), nullptr) != JNI_OK) {
            ADD_FAILURE() << "AttachCurrentThread failed";
            return;
        }
        release();
        status = statusHere();
        if (who == Releaser::GameAttachedThread) {
            vm->DetachCurrentThread();
        }
    });
    return status;
}

// Reads a static String field of the fixture through the layer's steps.
inline std::string fixtureStaticString(const char* field) {
    const jnicpp11::JavaClass fixture = jnicpp11::JavaClass::getClass(kFixture);
    JNIEnv* env = jnicpp11::Jni::getEnv();
    const jfieldID id = jnicpp11::env_util::getFieldId(
        env, fixture.getJClass(), field, jnicpp11::TypeSignature::get<std::string>(), true);
    return fixture._staticField<std::string>(env, id);
}

// What the fixture's last recording call received.
inline std::string fixtureLast() {
    return fixtureStaticString("last");
}

// The number of live Java threads, attached native threads included.
inline int liveThreadCount() {
    const jnicpp11::JavaClass fixture = jnicpp11::JavaClass::getClass(kFixture);
    JNIEnv* env = jnicpp11::Jni::getEnv();
    const jmethodID id =
        jnicpp11::env_util::getMethodId(env, fixture.getJClass(), "liveThreadCount", "()I", true);
    const int count = fixture._staticCall<int>(env, id);
    jnicpp11::JniException::checkException(env);
    return count;
}

// How often needle occurs in text.
inline int countOf(const std::string& text, const std::string& needle) {
    int found = 0;
    for (size_t at = text.find(needle); at != std::string::npos;
         at = text.find(needle, at + needle.size())) {
        ++found;
    }
    return found;
}

// Collects what is written to file descriptor 2 (the VM's System.err and
// ExceptionDescribe, the log stand-in) while it lives.
class StderrCapture {
  public:
    StderrCapture() : file(std::tmpfile()), saved(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file), 2);
    }
    ~StderrCapture() {
        restore();
        std::fclose(file);
    }
    // Everything written so far; stops the capture.
    std::string text() {
        restore();
        std::string all;
        std::rewind(file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
            all.append(buffer, n);
        }
        return all;
    }
    // How often needle occurs in what was written.
    int count(const std::string& needle) { return countOf(text(), needle); }

  private:
    void restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            dup2(saved, 2);
            close(saved);
            saved = -1;
        }
    }
    std::FILE* file;
    int saved;
};

// The messages of the captured lines with the layer's tag and this priority.
inline std::vector<std::string> messages(const android_log::LogCapture& capture, int priority) {
    std::vector<std::string> found;
    for (const android_log::LogLine& line : capture.lines(kTag)) {
        if (line.priority == priority) {
            found.push_back(line.message);
        }
    }
    return found;
}

}  // namespace velmora_test
