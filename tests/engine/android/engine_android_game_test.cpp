// A UE4 game on Android, on the host: the module in its Android form, linked
// into the program as a packaged game links it into libUE4.so, with
// libVelmoraIAP loaded by the sandbox store's wrapper from an application
// class loader (the sandbox helper's VM), under -Xcheck:jni. The game talks to
// the FString facade only, receives engine records, and has its answers
// brought to its game thread by the engine form's IAPQueuedListener,
// dispatched once a frame. Each test scripts the store's outcomes it needs.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CoreMinimal.h"
#include "ExceptionSupport.h"
#include "StandIn/CoreStandIn.h"
#include "VelmoraIAP.h"
#include "VelmoraSandbox.h"
#include "android_log_capture.h"

namespace {

using velmora::IAP;

std::string utf8(const FString& text) {
    return std::string(TCHAR_TO_UTF8(*text));
}

// What the game's listener received, in the order of its game thread.
template <typename Records>
struct Received {
    int code;
    std::string text;
    Records records;
    std::thread::id thread;
};

class GameListener : public velmora::IAPListener {
  public:
    std::vector<Received<std::vector<velmora::ProductVo>>> products;
    std::vector<Received<std::vector<velmora::OwnedProductVo>>> owned;
    std::vector<Received<velmora::PurchaseVo>> payments;
    std::vector<Received<std::vector<velmora::ConsumeVo>>> consumed;

    void onGetProducts(int code, const std::string& text,
                       const std::vector<velmora::ProductVo>& list) override {
        products.push_back({code, text, list, std::this_thread::get_id()});
    }
    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<velmora::OwnedProductVo>& list) override {
        owned.push_back({code, text, list, std::this_thread::get_id()});
    }
    void onPayment(int code, const std::string& text,
                   const velmora::PurchaseVo& purchase) override {
        payments.push_back({code, text, purchase, std::this_thread::get_id()});
    }
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<velmora::ConsumeVo>& list) override {
        consumed.push_back({code, text, list, std::this_thread::get_id()});
    }

    std::size_t total() const {
        return products.size() + owned.size() + payments.size() + consumed.size();
    }
};

velmora::sandbox::SandboxVm* store = nullptr;

// The VM of a packaged game: Android gives it; here the main thread creates it
// once, with the store's wrapper in an application class loader.
class AndroidVmEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        velmora::sandbox::SandboxVm::Options options;
        options.checkJni = true;
        std::string error;
        vm = velmora::sandbox::SandboxVm::start(options, error);
        ASSERT_TRUE(vm) << error;
        store = vm.get();
    }
    void TearDown() override { vm.reset(); }

  private:
    std::unique_ptr<velmora::sandbox::SandboxVm> vm;
};

void script(const std::string& steps) {
    std::string error;
    ASSERT_TRUE(store->script(steps, error)) << error;
}

class AndroidGame : public ::testing::Test {
  protected:
    AndroidGame() : queued(game) {}

    void SetUp() override {
        ASSERT_NE(store, nullptr);
        IAP::setListener(&queued);
        ASSERT_EQ(IAP::getListener(), &queued);
    }

    void TearDown() override {
        // Frames go on a little: a duplicate or late answer would show here.
        runFrames(std::chrono::milliseconds(400), [] { return false; });
        IAP::removeListener();
        EXPECT_EQ(IAP::getListener(), nullptr);
        EXPECT_EQ(queued.pending(), 0u);
        EXPECT_EQ(game.total(), expectedAnswers) << "every answer exactly once";
        for (const auto& answer : game.products) {
            EXPECT_EQ(answer.thread, gameThread);
        }
        for (const auto& answer : game.owned) {
            EXPECT_EQ(answer.thread, gameThread);
        }
        for (const auto& answer : game.payments) {
            EXPECT_EQ(answer.thread, gameThread);
        }
        for (const auto& answer : game.consumed) {
            EXPECT_EQ(answer.thread, gameThread);
        }
        EXPECT_EQ(store->pendingScript(), "") << "every scripted outcome taken";
    }

    // The game's frames on its game thread, each dispatching the answers that
    // arrived since the last, until `done` holds or `limit` has passed.
    bool runFrames(std::chrono::milliseconds limit, const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            queued.dispatch();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Runs frames until `count` answers of a kind have arrived in all.
    template <typename Answers>
    void awaitAnswers(const Answers& answers, std::size_t count) {
        ASSERT_TRUE(runFrames(std::chrono::seconds(10), [&] { return answers.size() >= count; }))
            << "no answer within 10 s";
    }

    const std::thread::id gameThread = std::this_thread::get_id();
    GameListener game;
    velmora::IAPQueuedListener queued;
    std::size_t expectedAnswers = 0;
};

// A pass-through of two-, three- and four-byte characters.
const FString kPassThrough = TEXT("k\u00e4ufer=\u5c71\u7530 \u2013 \U0001F48E#42");

const velmora::OwnedProductVo* findPurchase(const std::vector<velmora::OwnedProductVo>& owned,
                                            const FString& purchaseId) {
    for (const velmora::OwnedProductVo& item : owned) {
        if (utf8(item.mPurchaseId) == utf8(purchaseId)) {
            return &item;
        }
    }
    return nullptr;
}

// A pass-through of its own for a test, so that tests need not run in order.
FString passThroughFor(const char* test) {
    return FString(UTF8_TO_TCHAR((utf8(kPassThrough) + " " + test).c_str()));
}

const velmora::OwnedProductVo* findByPassThrough(const std::vector<velmora::OwnedProductVo>& owned,
                                                 const FString& passThrough) {
    for (const velmora::OwnedProductVo& item : owned) {
        if (utf8(item.mPassThroughParam) == utf8(passThrough)) {
            return &item;
        }
    }
    return nullptr;
}

TEST_F(AndroidGame, ProductsArriveAsEngineRecordsWithEveryCharacterIntact) {
    IAP::setOperationMode(1);
    IAP::getProductDetails(TEXT(""));
    awaitAnswers(game.products, 1);
    expectedAnswers = 1;

    const auto& answer = game.products[0];
    EXPECT_EQ(answer.code, 0);
    EXPECT_EQ(answer.text, "success");
    struct Expected {
        const char* id;
        const char* name;  // UTF-8
        const char* priceString;
        double price;
        bool consumable;
        const char* type;
    };
    const Expected expected[] = {
        {"gems_100", "\xF0\x9F\x92\x8E 100 Gems", "$0.99", 0.99, true, "item"},
        {"potion_fire", "Feuertrank f\xC3\xBCr Anf\xC3\xA4nger", "1,99 \xE2\x82\xAC", 1.99, true,
         "item"},
        {"no_ads", "\xE5\xBA\x83\xE5\x91\x8A\xE3\x81\xAA\xE3\x81\x97 (No Ads)",
         "\xC2\xA5"
         "450",
         450, false, "item"},
        {"vip_monthly", "VIP Club \xE2\x98\x85 monthly", "$4.99", 4.99, false, "subscription"},
    };
    ASSERT_EQ(answer.records.size(), sizeof(expected) / sizeof(expected[0]));
    for (std::size_t i = 0; i < answer.records.size(); ++i) {
        const velmora::ProductVo& product = answer.records[i];
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(utf8(product.mItemId), expected[i].id);
        EXPECT_EQ(utf8(product.mItemName), expected[i].name);
        EXPECT_EQ(utf8(product.mItemPriceString), expected[i].priceString);
        // json98 reads a fraction to the nearest float, in either form.
        EXPECT_EQ(product.mItemPrice, static_cast<double>(static_cast<float>(expected[i].price)));
        EXPECT_EQ(product.mConsumableYN, expected[i].consumable);
        EXPECT_EQ(utf8(product.mType), expected[i].type);
    }
    // Four bytes of UTF-8, one code point in the engine's string.
    EXPECT_EQ(answer.records[0].mItemName[0], static_cast<TCHAR>(0x1F48E));
    EXPECT_EQ(utf8(answer.records[3].mSubscriptionDurationUnit), "MONTH");
}

TEST_F(AndroidGame, AGameBuysAConsumableWithANonAsciiPassThroughFindsItOwnedAndConsumesIt) {
    IAP::setOperationMode(1);
    IAP::startPayment(TEXT("gems_100"), kPassThrough, true);
    awaitAnswers(game.payments, 1);
    const auto& payment = game.payments[0];
    EXPECT_EQ(payment.code, 0);
    EXPECT_EQ(payment.text, "success (dialog shown)");
    const velmora::PurchaseVo& purchase = payment.records;
    EXPECT_EQ(utf8(purchase.mItemId), "gems_100");
    EXPECT_EQ(utf8(purchase.mItemName), "\xF0\x9F\x92\x8E 100 Gems");
    EXPECT_TRUE(purchase.mConsumableYN);
    EXPECT_EQ(utf8(purchase.mPassThroughParam), utf8(kPassThrough));
    EXPECT_EQ(utf8(purchase.mPurchaseId).compare(0, 4, "SBX-"), 0) << utf8(purchase.mPurchaseId);
    EXPECT_NE(utf8(purchase.mVerifyUrl).find("mode=test"), std::string::npos)
        << "the operation mode reaches the store";
    EXPECT_GT(purchase.mPurchaseDate, 0);
    const FString purchaseId = purchase.mPurchaseId;

    IAP::getOwnedList(TEXT("item"));
    awaitAnswers(game.owned, 1);
    EXPECT_EQ(game.owned[0].code, 0);
    const velmora::OwnedProductVo* owned = findPurchase(game.owned[0].records, purchaseId);
    ASSERT_NE(owned, nullptr) << "the purchase is owned";
    EXPECT_EQ(utf8(owned->mItemId), "gems_100");
    EXPECT_EQ(utf8(owned->mPassThroughParam), utf8(kPassThrough));
    EXPECT_EQ(owned->mPurchaseDate, purchase.mPurchaseDate);

    IAP::consumePurchasedItems(purchaseId);
    awaitAnswers(game.consumed, 1);
    EXPECT_EQ(game.consumed[0].code, 0);
    ASSERT_EQ(game.consumed[0].records.size(), 1u);
    const velmora::ConsumeVo& result = game.consumed[0].records[0];
    EXPECT_EQ(utf8(result.mPurchaseId), utf8(purchaseId));
    EXPECT_EQ(utf8(result.mStatusCode), "0");
    EXPECT_EQ(utf8(result.mStatusString), "success");

    IAP::getOwnedList(TEXT("item"));
    awaitAnswers(game.owned, 2);
    EXPECT_EQ(findPurchase(game.owned[1].records, purchaseId), nullptr) << "consumed";
    expectedAnswers = 4;
}

#if VELMORA_HAS_EXCEPTIONS
// A listener registered directly, called on the store's Java thread, that
// throws: the module stops the exception before it reaches the library (whose
// C++ runtime may not be the engine's) and logs it.
class ThrowingListener : public velmora::IAPListener {
  public:
    std::atomic<int> calls{0};

    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {
        ++calls;
        throw std::runtime_error("game code failed");
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {}
    void onPayment(int, const std::string&, const velmora::PurchaseVo&) override {}
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}
};

TEST_F(AndroidGame, AnExceptionOfTheGamesListenerStopsInTheModuleAndIsLoggedThere) {
    const CoreStandIn::FScopedLogCapture engineLog;
    const android_log::LogCapture libraryLog;
    ThrowingListener thrower;
    IAP::setListener(&thrower);
    IAP::getProductDetails(TEXT("gems_100"));

    std::vector<CoreStandIn::FLogLine> lines;
    ASSERT_TRUE(runFrames(std::chrono::seconds(10), [&] {
        lines = engineLog.Lines();
        return !lines.empty();
    }));
    EXPECT_EQ(thrower.calls, 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(utf8(lines[0].Category), "VelmoraIAP_Native");
    EXPECT_EQ(lines[0].Verbosity, ELogVerbosity::Error);
    EXPECT_EQ(utf8(lines[0].Text), "An exception stopped an answer: game code failed");
    EXPECT_TRUE(libraryLog.lines().empty()) << libraryLog.lines()[0].message;
    // The answer went to `thrower`, not to the game's queue.
}
#endif  // VELMORA_HAS_EXCEPTIONS

TEST_F(AndroidGame, ACancelledPaymentArrivesOnceWithItsCodeAndTextAndGrantsNothing) {
    script("startPayment:cancel");
    const FString passThrough = passThroughFor("cancelled");
    IAP::startPayment(TEXT("gems_100"), passThrough, false);
    awaitAnswers(game.payments, 1);
    EXPECT_EQ(game.payments[0].code, 1);
    EXPECT_EQ(game.payments[0].text, "Payment canceled by the user");
    EXPECT_TRUE(game.payments[0].records.mPurchaseId.IsEmpty());
    EXPECT_TRUE(game.payments[0].records.mPassThroughParam.IsEmpty());

    IAP::getOwnedList(TEXT("item"));
    awaitAnswers(game.owned, 1);
    EXPECT_EQ(game.owned[0].code, 0);
    EXPECT_EQ(findByPassThrough(game.owned[0].records, passThrough), nullptr)
        << "nothing was bought";
    expectedAnswers = 2;
}

TEST_F(AndroidGame, AMalformedPaymentAnswerArrivesOnceEmptyAndTheOwnedListRecoversIt) {
    script("startPayment:malformed");
    const FString passThrough = passThroughFor("malformed");
    IAP::startPayment(TEXT("gems_100"), passThrough, true);
    awaitAnswers(game.payments, 1);
    EXPECT_EQ(game.payments[0].code, 0);
    EXPECT_EQ(game.payments[0].text, "success (dialog shown)");
    const velmora::PurchaseVo& unusable = game.payments[0].records;
    EXPECT_TRUE(unusable.mPurchaseId.IsEmpty());
    EXPECT_TRUE(unusable.mItemId.IsEmpty());
    EXPECT_EQ(unusable.mPurchaseDate, 0);

    // The game recovers the purchase from the owned list, then consumes it.
    IAP::getOwnedList(TEXT("item"));
    awaitAnswers(game.owned, 1);
    const velmora::OwnedProductVo* recovered =
        findByPassThrough(game.owned[0].records, passThrough);
    ASSERT_NE(recovered, nullptr);
    EXPECT_EQ(utf8(recovered->mItemId), "gems_100");
    ASSERT_FALSE(recovered->mPurchaseId.IsEmpty());

    IAP::consumePurchasedItems(recovered->mPurchaseId);
    awaitAnswers(game.consumed, 1);
    ASSERT_EQ(game.consumed[0].records.size(), 1u);
    EXPECT_EQ(utf8(game.consumed[0].records[0].mStatusCode), "0");
    expectedAnswers = 3;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new AndroidVmEnvironment);
    return RUN_ALL_TESTS();
}
