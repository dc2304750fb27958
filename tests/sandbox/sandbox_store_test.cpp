// The sandbox store driven as a game drives it: one VM per process started
// by the helper (the store's jar in an application class loader, the
// library loaded by the wrapper), requests through velmora::IAP from the
// main thread, answers on the store's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "IAPListener.h"
#include "VelmoraSandbox.h"

namespace {

using namespace std::chrono_literals;

struct Answer {
    std::string operation;
    int code;
    std::string text;
    std::size_t records;
    std::string purchaseId;            // of a payment
    std::vector<std::string> itemIds;  // of an owned list
};

class AnswerLog : public velmora::IAPListener {
  public:
    void onGetProducts(int code, const std::string& text,
                       const std::vector<velmora::ProductVo>& products) override {
        add({"products", code, text, products.size(), "", {}});
    }
    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        std::vector<std::string> items;
        for (const velmora::OwnedProductVo& one : owned) {
            items.push_back(one.mItemId);
        }
        add({"owned", code, text, owned.size(), "", items});
    }
    void onPayment(int code, const std::string& text,
                   const velmora::PurchaseVo& purchase) override {
        add({"payment", code, text, 1, purchase.mPurchaseId, {}});
    }
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<velmora::ConsumeVo>& results) override {
        add({"consume", code, text, results.size(), "", {}});
    }

    // The answers once `count` have come, or what came within the timeout;
    // then waits `quiet` more for any that should not come.
    std::vector<Answer> await(std::size_t count, std::chrono::milliseconds timeout = 6000ms,
                              std::chrono::milliseconds quiet = 400ms) {
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait_for(lock, timeout, [&] { return answers.size() >= count; });
        arrived.wait_for(lock, quiet, [&] { return answers.size() > count; });
        std::vector<Answer> taken;
        taken.swap(answers);
        return taken;
    }

  private:
    void add(Answer answer) {
        std::lock_guard<std::mutex> lock(mutex);
        answers.push_back(std::move(answer));
        arrived.notify_all();
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Answer> answers;
};

AnswerLog answerLog;
velmora::sandbox::SandboxVm* store = nullptr;

// Every payment fails as cancelled unless the script says otherwise; the
// start-up script (the system property's form) lets the first one succeed.
class SandboxEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        velmora::sandbox::SandboxVm::Options options;
        options.scenario = "cancel";
        options.script = "startPayment:success";
        options.checkJni = true;
        options.classPath = {VELMORA_GAME_JAR};
        std::string error;
        vm = velmora::sandbox::SandboxVm::start(options, error);
        ASSERT_TRUE(vm) << error;
        store = vm.get();
        velmora::IAP::setListener(&answerLog);
    }
    void TearDown() override {
        // Destroying the VM waits for every answer still due.
        vm.reset();
        velmora::IAP::removeListener();
    }

  private:
    std::unique_ptr<velmora::sandbox::SandboxVm> vm;
};

void script(const std::string& steps) {
    std::string error;
    ASSERT_TRUE(store->script(steps, error)) << error;
}

// As on Android: the application class loader has the wrapper, the system
// class loader does not.
TEST(SandboxStoreTest, WrapperLivesInTheApplicationClassLoaderOnly) {
    JNIEnv* env = nullptr;
    ASSERT_EQ(store->javaVm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    ASSERT_NE(loaderClass, nullptr);
    const jmethodID loadClass =
        env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    const jmethodID systemLoader =
        env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;");
    jobject system = env->CallStaticObjectMethod(loaderClass, systemLoader);
    ASSERT_FALSE(env->ExceptionCheck());
    jstring name = env->NewStringUTF("com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper");
    ASSERT_FALSE(env->ExceptionCheck());

    jobject fromApplication = env->CallObjectMethod(store->classLoader(), loadClass, name);
    EXPECT_FALSE(env->ExceptionCheck());
    env->ExceptionClear();
    EXPECT_NE(fromApplication, nullptr);
    jobject fromSystem = env->CallObjectMethod(system, loadClass, name);
    EXPECT_TRUE(env->ExceptionCheck()) << "ClassNotFoundException";
    env->ExceptionClear();
    EXPECT_EQ(fromSystem, nullptr);

    for (jobject ref :
         {static_cast<jobject>(loaderClass), system, static_cast<jobject>(name), fromApplication}) {
        env->DeleteLocalRef(ref);
    }
}

// A game thread of its own, attached by nobody but the library.
TEST(SandboxStoreTest, RequestFromANativeThreadIsAnswered) {
    std::thread gameThread([] { velmora::IAP::getProductDetails("gems_100,no_ads"); });
    gameThread.join();
    const std::vector<Answer> answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].operation, "products");
    EXPECT_EQ(answers[0].records, 2u);
}

TEST(SandboxStoreTest, StartScriptComesFirstThenTheScenario) {
    EXPECT_EQ(store->pendingScript(), "startPayment:success");
    velmora::IAP::startPayment("gems_100", "", false);
    velmora::IAP::startPayment("gems_100", "", false);
    const std::vector<Answer> answers = answerLog.await(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].code, 0);
    EXPECT_FALSE(answers[0].purchaseId.empty());
    EXPECT_EQ(answers[1].code, 1);
    EXPECT_EQ(answers[1].text, "Payment canceled by the user");
    EXPECT_EQ(store->pendingScript(), "");
}

TEST(SandboxStoreTest, CancelThenSucceed) {
    script("startPayment:cancel,startPayment:error,startPayment:success");
    for (int i = 0; i < 3; ++i) {
        velmora::IAP::startPayment("gems_100", "retry", true);
        // One at a time, as a game retries after the answer.
        const std::vector<Answer> answers = answerLog.await(1);
        ASSERT_EQ(answers.size(), 1u) << "payment " << i;
        const int expected[] = {1, -1008, 0};
        EXPECT_EQ(answers[0].code, expected[i]) << answers[0].text;
        EXPECT_EQ(answers[0].purchaseId.empty(), i != 2);
    }
}

// The game's own Java classes sit in the store's class loader and script it.
TEST(SandboxStoreTest, GameJavaCodeScriptsTheStore) {
    JNIEnv* env = nullptr;
    ASSERT_EQ(store->javaVm()->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6), JNI_OK);
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    ASSERT_NE(loaderClass, nullptr);
    const jmethodID loadClass =
        env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    jstring name = env->NewStringUTF("com.example.game.GameScript");
    ASSERT_FALSE(env->ExceptionCheck());
    jclass game = static_cast<jclass>(env->CallObjectMethod(store->classLoader(), loadClass, name));
    ASSERT_FALSE(env->ExceptionCheck());
    const jmethodID cancelNextPayment = env->GetStaticMethodID(game, "cancelNextPayment", "()V");
    ASSERT_NE(cancelNextPayment, nullptr);
    env->CallStaticVoidMethod(game, cancelNextPayment);
    ASSERT_FALSE(env->ExceptionCheck());
    for (jobject ref : {static_cast<jobject>(loaderClass), static_cast<jobject>(name),
                        static_cast<jobject>(game)}) {
        env->DeleteLocalRef(ref);
    }
    EXPECT_EQ(store->pendingScript(), "startPayment:cancel");

    script("startPayment:success");
    velmora::IAP::startPayment("gems_100", "", true);
    velmora::IAP::startPayment("gems_100", "", true);
    const std::vector<Answer> answers = answerLog.await(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].code, 1);
    EXPECT_EQ(answers[1].code, 0);
}

TEST(SandboxStoreTest, EachRequestHasItsOwnQueue) {
    script("startPayment:success,getProductDetails:malformed");
    velmora::IAP::getProductDetails("");
    std::vector<Answer> answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].records, 0u) << "the malformed list";
    velmora::IAP::getProductDetails("");
    answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].records, 4u);
    velmora::IAP::startPayment("gems_100", "", true);
    answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].code, 0);
}

struct FormCase {
    const char* step;
    void (*request)();
    std::size_t answers;
    std::size_t records;  // of each answer
    bool late;
};

TEST(SandboxStoreTest, OutcomesShapeTheAnswerOfAnyRequest) {
    const FormCase cases[] = {
        {"getProductDetails:success", [] { velmora::IAP::getProductDetails(""); }, 1, 4, false},
        {"getProductDetails:malformed", [] { velmora::IAP::getProductDetails(""); }, 1, 0, false},
        {"getProductDetails:duplicate", [] { velmora::IAP::getProductDetails("gems_100"); }, 2, 1,
         false},
        {"getOwnedList:malformed", [] { velmora::IAP::getOwnedList("all"); }, 1, 0, false},
        {"consumePurchasedItems:duplicate",
         [] { velmora::IAP::consumePurchasedItems("SBX-999999"); }, 2, 1, false},
        {"startPayment:duplicate", [] { velmora::IAP::startPayment("gems_100", "", true); }, 2, 1,
         false},
        {"getOwnedList:late", [] { velmora::IAP::getOwnedList("subscription"); }, 1, 1, true},
    };
    for (const FormCase& c : cases) {
        SCOPED_TRACE(c.step);
        script(c.step);
        const auto start = std::chrono::steady_clock::now();
        c.request();
        const std::vector<Answer> answers = answerLog.await(c.answers);
        const auto waited = std::chrono::steady_clock::now() - start;
        ASSERT_EQ(answers.size(), c.answers);
        for (const Answer& answer : answers) {
            EXPECT_EQ(answer.code, 0) << answer.text;
            EXPECT_EQ(answer.records, c.records);
        }
        if (c.answers == 2) {
            EXPECT_EQ(answers[0].purchaseId, answers[1].purchaseId);
        }
        EXPECT_EQ(waited >= 2500ms, c.late);
    }
}

TEST(SandboxStoreTest, MalformedPaymentStillBuys) {
    script("startPayment:malformed");
    velmora::IAP::startPayment("potion_fire", "", true);
    std::vector<Answer> answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].purchaseId, "") << "the cut answer has no usable purchase";
    velmora::IAP::getOwnedList("item");
    answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_GE(answers[0].records, 1u) << "the owned list holds the purchase";
}

// As a store answers: the ids it sells, an error when it sells none of them;
// payments only in the modes it has.
TEST(SandboxStoreTest, AnswersUnknownIdsAndModesAsAStoreWould) {
    const struct {
        const char* what;
        void (*request)();
        int code;
        std::size_t records;
    } cases[] = {
        {"known and unknown ids", [] { velmora::IAP::getProductDetails("gems_100,bogus"); }, 0, 1},
        {"only unknown ids", [] { velmora::IAP::getProductDetails("bogus,nothing"); }, -1002, 0},
        {"an unknown item", [] { velmora::IAP::startPayment("bogus", "", true); }, -1002, 1},
        {"an unknown mode",
         [] {
             velmora::IAP::setOperationMode(7);
             velmora::IAP::startPayment("gems_100", "", true);
         },
         -1010, 1},
        {"test mode again",
         [] {
             velmora::IAP::setOperationMode(1);
             velmora::IAP::startPayment("gems_100", "", true);
         },
         0, 1},
    };
    script("startPayment:success,startPayment:success,startPayment:success");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.request();
        const std::vector<Answer> answers = answerLog.await(1);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].code, c.code) << answers[0].text;
        EXPECT_EQ(answers[0].records, c.records);
    }
    velmora::IAP::setOperationMode(0);
}

// Two payments for one non-consumable, the second made before the first
// completed: the store checks ownership when a payment completes, as it
// records it, so the user owns it once and the second is refused.
TEST(SandboxStoreTest, ANonConsumableIsBoughtOnceWhenTwoPaymentsRace) {
    script("startPayment:success,startPayment:success");
    velmora::IAP::startPayment("no_ads", "", true);
    velmora::IAP::startPayment("no_ads", "", true);
    std::vector<Answer> answers = answerLog.await(2);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].code, 0) << answers[0].text;
    EXPECT_EQ(answers[1].code, -1003) << answers[1].text;
    EXPECT_EQ(answers[1].purchaseId, "");
    velmora::IAP::getOwnedList("all");
    answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    std::size_t noAds = 0;
    for (const std::string& item : answers[0].itemIds) {
        noAds += item == "no_ads" ? 1 : 0;
    }
    EXPECT_EQ(noAds, 1u);
}

// The app was killed before the answer came: only the owned list tells.
TEST(SandboxStoreTest, UnansweredPaymentShowsInTheOwnedListOnly) {
    velmora::IAP::getOwnedList("item");
    std::vector<Answer> answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    const std::size_t before = answers[0].records;
    script("startPayment:unanswered");
    velmora::IAP::startPayment("potion_fire", "", true);
    EXPECT_TRUE(answerLog.await(1, 1000ms).empty()) << "no answer at all";
    velmora::IAP::getOwnedList("item");
    answers = answerLog.await(1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].records, before + 1);
}

// A build without the CMake target has no default paths; start() says what
// is missing before it creates any VM.
TEST(SandboxStoreTest, MissingPathsAreNamedNotLeftEmpty) {
    const struct {
        const char* storeJar;
        const char* libraryPath;
        const char* named;
    } cases[] = {
        {"", "/lib", "no Options::storeJar"},
        {"store.jar", "", "no Options::libraryPath"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.named);
        velmora::sandbox::SandboxVm::Options options;
        options.storeJar = c.storeJar;
        options.libraryPath = c.libraryPath;
        std::string error;
        EXPECT_FALSE(velmora::sandbox::SandboxVm::start(options, error));
        EXPECT_EQ(error.find(c.named), 0u) << error;
        EXPECT_NE(error.find("VelmoraIAP::Sandbox"), std::string::npos) << error;
    }
}

TEST(SandboxStoreTest, RefusedStepsLeaveTheScriptUnchanged) {
    const struct {
        const char* steps;
        const char* reason;
    } cases[] = {
        {"startPayment:refund", "unknown sandbox outcome 'refund'"},
        {"getRefund:success", "unknown sandbox request 'getRefund'"},
        {"getProductDetails:cancel", "'cancel' applies to startPayment only"},
        {"consumePurchasedItems:error", "'error' applies to startPayment only"},
        {"startPayment", "step 'startPayment' is not request:outcome"},
        {"startPayment:late,,startPayment:cancel", "step '' is not request:outcome"},
        {"startPayment:cancel,startPayment:Cancel", "unknown sandbox outcome 'Cancel'"},
    };
    script("getOwnedList:late");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps);
        std::string error;
        EXPECT_FALSE(store->script(c.steps, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(store->pendingScript(), "getOwnedList:late");
    }
    std::string error;
    EXPECT_TRUE(store->script("", error)) << "an empty script adds nothing";
    EXPECT_EQ(store->pendingScript(), "getOwnedList:late");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
    return RUN_ALL_TESTS();
}
