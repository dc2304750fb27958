// Answers that keep arriving on the store's Java daemon threads while the
// game's main() returns. The process then runs the library's static
// destructors while answers are still being turned into records; everything
// an answer reads must still be there, and every record must be complete.
//
// The library is loaded after an exit handler of this program is registered,
// so that handler runs after the library's static destructors and keeps the
// process alive in that window, with answers flowing, for a while. Own main():
// the process must end the way a game's does, not through a test framework.

#include <dlfcn.h>
#include <jni.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "IAPListener.h"
#include "answer_generator.h"
#include "support/jvm_test_environment.h"

namespace {

const int answeringThreads = 8;
// The window after the library's static destructors: at least this long, and
// until enough answers have arrived in it, within a bound for slow machines.
const auto lingerAfterStatics = std::chrono::milliseconds(300);
const auto lingerBound = std::chrono::seconds(10);
const long answersAfterStatics = 500;

std::atomic<long> answers{0};
std::atomic<long> incomplete{0};
std::atomic<long> answersAtReturn{0};

// Complete as the answers of answer_generator.cpp are: ten items whose fields,
// long keys included, are filled.
class CheckingListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&,
                       const std::vector<velmora::ProductVo>& products) override {
        note(products.size() == 10 && !products[9].mItemPriceString.empty() &&
             !products[9].mSubscriptionDurationMultiplier.empty());
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        note(owned.size() == 10 && !owned[9].mPassThroughParam.empty() &&
             owned[9].mPurchaseDate != 0);
    }
    void onPayment(int, const std::string&, const velmora::PurchaseVo& purchase) override {
        note(!purchase.mPurchaseId.empty() && !purchase.mItemPriceString.empty());
    }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& results) override {
        note(results.size() == 10 && !results[9].mPurchaseId.empty());
    }

  private:
    static void note(bool complete) {
        if (!complete) {
            ++incomplete;
        }
        ++answers;
    }
};

void fail(const char* what) {
    std::fprintf(stderr, "exit_answers_test: %s\n", what);
    std::_Exit(1);
}

// Runs after the library's static destructors (registered later, so run
// earlier); the Java threads go on answering meanwhile.
void lingerWithAnswersFlowing() {
    const long before = answers.load();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(lingerAfterStatics);
    while (answers.load() - before < answersAfterStatics &&
           std::chrono::steady_clock::now() - start < lingerBound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const long during = answers.load() - before;
    std::printf(
        "answers: %ld before main returned, %ld while the library's statics were gone, "
        "%ld incomplete\n",
        answersAtReturn.load(), during, incomplete.load());
    std::fflush(stdout);
    if (during < answersAfterStatics) {
        fail("too few answers arrived after the library's static destructors");
    }
    if (incomplete.load() != 0) {
        fail("incomplete records during exit");
    }
    std::_Exit(0);
}

bool cleared(JNIEnv* env) {
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        return false;
    }
    return true;
}

}  // namespace

int main() {
    std::atexit(lingerWithAnswersFlowing);

    // The same file the VM's System.loadLibrary then finds loaded.
    void* const library = dlopen(VELMORA_LIBRARY_FILE, RTLD_NOW);
    if (library == nullptr) {
        fail(dlerror());
    }
    using SetListener = void (*)(velmora::IAPListener*);
    const auto setListener = reinterpret_cast<SetListener>(
        dlsym(library, "_ZN7velmora3IAP11setListenerEPNS_11IAPListenerE"));
    if (setListener == nullptr) {
        fail("no velmora::IAP::setListener in the library");
    }

    // The VM as every VM test has it (tests/support): -Xcheck:jni, and the
    // wrapper double and its driver in an application class loader, as on
    // Android.
    velmora_test::JvmOptions jvmOptions;
    jvmOptions.appClassPath = VELMORA_JVM_CLASS_PATH;
    jvmOptions.libraryPath = VELMORA_JVM_LIBRARY_PATH;
    velmora_test::JvmEnvironment(jvmOptions).SetUp();
    JNIEnv* const env = velmora_test::mainEnv();

    // Never destroyed, as a game's listener that lives to the end.
    setListener(new CheckingListener);
    const jclass wrapper =
        velmora_test::findAppClass(env, "com/velmora/android/sdk/iap/lib/VelmoraIAPWrapper");
    const jclass driver =
        wrapper == nullptr
            ? nullptr
            : velmora_test::findAppClass(env, "com/velmora/android/sdk/iap/lib/AnswerDriver");
    if (!cleared(env) || wrapper == nullptr || driver == nullptr) {
        fail("the Java side did not load");
    }
    const jclass stringClass = env->FindClass("java/lang/String");
    const std::string texts[4] = {velmora_test::productListAnswer(10),
                                  velmora_test::ownedListAnswer(10),
                                  velmora_test::paymentAnswer(), velmora_test::consumeAnswer(10)};
    const jobjectArray answerTexts = env->NewObjectArray(4, stringClass, nullptr);
    for (jsize i = 0; i < 4; ++i) {
        env->SetObjectArrayElement(answerTexts, i, env->NewStringUTF(texts[i].c_str()));
    }
    env->CallStaticVoidMethod(
        driver, env->GetStaticMethodID(driver, "startAnswering", "(I[Ljava/lang/String;)V"),
        answeringThreads, answerTexts);
    if (!cleared(env)) {
        fail("the answering threads did not start");
    }
    while (answers.load() < 1000) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (incomplete.load() != 0) {
        fail("incomplete records before exit");
    }
    answersAtReturn = answers.load();
    return 0;
}
