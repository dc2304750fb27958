#include "answer_driver.h"

#include <jni.h>

#include <fstream>

#include "IAP.h"
#include "support/jvm_test_environment.h"

namespace velmora_test {

void requestOfKind(int i) {
    switch (i % 5) {
        case 0:
            velmora::IAP::getProductDetails("com.velmora.game.item_000001");
            break;
        case 1:
            velmora::IAP::getOwnedList("item");
            break;
        case 2:
            velmora::IAP::startPayment("com.velmora.game.item_000002", "Z2FtZS1vcmRlcg==", i % 2);
            break;
        case 3:
            velmora::IAP::consumePurchasedItems("ZPUR000000009001,ZPUR000000009002");
            break;
        default:
            velmora::IAP::setOperationMode(i % 3);
            break;
    }
}

namespace {

const char* const driverPath = "com/velmora/android/sdk/iap/lib/AnswerDriver";

// Local references made here are deleted here: the main thread (or a native
// thread) never returns to Java, so nothing else would free them.
class LocalFrame {
  public:
    explicit LocalFrame(JNIEnv* jniEnv) : env(jniEnv), pushed(env->PushLocalFrame(16) == 0) {}
    ~LocalFrame() {
        if (pushed) {
            env->PopLocalFrame(nullptr);
        }
    }
    LocalFrame(const LocalFrame&) = delete;
    LocalFrame& operator=(const LocalFrame&) = delete;

  private:
    JNIEnv* env;
    bool pushed;
};

// The calling thread's environment: the main thread's, or that of any other
// attached thread.
JNIEnv* threadEnv() {
    void* env = nullptr;
    return velmora_test::jvm()->GetEnv(&env, JNI_VERSION_1_8) == JNI_OK ? static_cast<JNIEnv*>(env)
                                                                        : nullptr;
}

bool cleared(JNIEnv* env) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return false;
    }
    return true;
}

// The double and the driver live in the app class loader, which FindClass
// on the main thread does not search.
jclass driver(JNIEnv* env) {
    return velmora_test::findAppClass(env, driverPath);
}

// One call of the driver's static methods on the calling thread, inside a
// local frame: call(env, driverClass) gives the result; `failed` when the
// driver cannot be found or the call threw (described and cleared).
template <typename Result, typename Call>
Result onDriver(Result failed, Call call) {
    JNIEnv* env = threadEnv();
    LocalFrame frame(env);
    const jclass cls = driver(env);
    const Result result = cls == nullptr ? failed : call(env, cls);
    return cleared(env) ? result : failed;
}

// The four answer texts as a Java String[], in the current local frame.
jobjectArray answerArray(JNIEnv* env, const std::vector<std::string>& answers) {
    const jclass stringClass = env->FindClass("java/lang/String");
    if (stringClass == nullptr || answers.size() != 4) {
        return nullptr;
    }
    const jobjectArray texts = env->NewObjectArray(4, stringClass, nullptr);
    for (jsize i = 0; i < 4; ++i) {
        const jstring text = env->NewStringUTF(answers[i].c_str());
        env->SetObjectArrayElement(texts, i, text);
        env->DeleteLocalRef(text);
    }
    return texts;
}

}  // namespace

bool loadWrapper() {
    JNIEnv* env = threadEnv();
    LocalFrame frame(env);
    return velmora_test::findAppClass(env, "com/velmora/android/sdk/iap/lib/VelmoraIAPWrapper") !=
               nullptr &&
           driver(env) != nullptr && cleared(env);
}

long javaRequests() {
    return onDriver(-1L, [](JNIEnv* env, jclass cls) {
        return static_cast<long>(
            env->CallStaticLongMethod(cls, env->GetStaticMethodID(cls, "requests", "()J")));
    });
}

int javaLiveThreads() {
    return onDriver(-1, [](JNIEnv* env, jclass cls) {
        return static_cast<int>(
            env->CallStaticIntMethod(cls, env->GetStaticMethodID(cls, "liveThreads", "()I")));
    });
}

bool deliverMixed(int from, int count, const std::vector<std::string>& answers) {
    return onDriver(false, [&](JNIEnv* env, jclass cls) {
        const jobjectArray texts = answerArray(env, answers);
        if (texts == nullptr) {
            return false;
        }
        env->CallStaticVoidMethod(
            cls, env->GetStaticMethodID(cls, "deliverMixed", "(II[Ljava/lang/String;)V"), from,
            count, texts);
        return true;
    });
}

bool startAnswering(int threads, const std::vector<std::string>& answers) {
    return onDriver(false, [&](JNIEnv* env, jclass cls) {
        const jobjectArray texts = answerArray(env, answers);
        if (texts == nullptr) {
            return false;
        }
        env->CallStaticVoidMethod(
            cls, env->GetStaticMethodID(cls, "startAnswering", "(I[Ljava/lang/String;)V"), threads,
            texts);
        return true;
    });
}

bool stopAnswering() {
    return onDriver(false, [](JNIEnv* env, jclass cls) {
        env->CallStaticVoidMethod(cls, env->GetStaticMethodID(cls, "stopAnswering", "()V"));
        return true;
    });
}

long answered() {
    return onDriver(-1L, [](JNIEnv* env, jclass cls) {
        return static_cast<long>(
            env->CallStaticLongMethod(cls, env->GetStaticMethodID(cls, "answered", "()J")));
    });
}

bool deliverProductsFromThreads(int threads, int perThread, const std::string& json) {
    return onDriver(false, [&](JNIEnv* env, jclass cls) {
        env->CallStaticVoidMethod(
            cls,
            env->GetStaticMethodID(cls, "deliverProductsFromThreads", "(IILjava/lang/String;)V"),
            threads, perThread, env->NewStringUTF(json.c_str()));
        return true;
    });
}

long residentBytes() {
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kib = -1;
            status >> kib;
            return kib * 1024;
        }
    }
    return -1;
}

}  // namespace velmora_test
