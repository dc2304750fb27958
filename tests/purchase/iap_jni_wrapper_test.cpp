// The bridge without a Java VM: the listener slot, the four answer handlers
// called directly, requests made before any VM exists, and the first use of
// the instance from racing threads.

#include "IAPJniWrapper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "IAP.h"
#include "jnicpp11.h"
#include "store_answers.h"
#include "support/allocation_injector.h"
#include "support/recording_listener.h"

namespace {

using velmora::IAP;
using velmora::IAPJniWrapper;
using velmora_test::RecordingListener;
using Slot = RecordingListener::Slot;
namespace store_answers = velmora_test::store_answers;

using Handler = void (IAPJniWrapper::*)(int, const std::string&, const std::string&);

Handler handlerFor(Slot slot) {
    switch (slot) {
        case RecordingListener::products:
            return &IAPJniWrapper::onGetProducts;
        case RecordingListener::owned:
            return &IAPJniWrapper::onGetOwnedProducts;
        case RecordingListener::payment:
            return &IAPJniWrapper::onPayment;
        case RecordingListener::consume:
            return &IAPJniWrapper::onConsumePurchasedItems;
    }
    return nullptr;
}

void deliver(Slot slot, int code, const std::string& text, const std::string& json) {
    (IAPJniWrapper::getInstance()->*handlerFor(slot))(code, text, json);
}

class AnswerTest : public ::testing::Test {
  protected:
    void SetUp() override { IAP::setListener(&listener); }
    void TearDown() override { IAP::removeListener(); }

    RecordingListener listener;
};

TEST(IAPJniWrapperTest, FacadeAndBridgeShareTheOneListenerSlot) {
    RecordingListener first;
    RecordingListener second;
    IAPJniWrapper* const bridge = IAPJniWrapper::getInstance();

    IAP::setListener(&first);
    EXPECT_EQ(IAP::getListener(), &first);
    EXPECT_EQ(bridge->getListener(), &first);

    bridge->setListener(&second);
    EXPECT_EQ(IAP::getListener(), &second);

    IAP::setListener(nullptr);
    EXPECT_EQ(bridge->getListener(), nullptr);

    bridge->setListener(&first);
    IAP::removeListener();
    EXPECT_EQ(IAP::getListener(), nullptr);
    EXPECT_EQ(IAPJniWrapper::getInstance(), bridge);
}

struct Answer {
    const char* name;
    Slot slot;
    int code;
    std::string text;
    std::string json;
    std::size_t records;
};

// The innermost array lies 101 levels below the top: past the nesting limit.
const std::string deep = std::string(102, '[') + std::string(102, ']');

const Answer answers[] = {
    {"products, full", RecordingListener::products, 0, "success", store_answers::products, 2},
    {"products, empty array", RecordingListener::products, 0, "", "[]", 0},
    {"products, object instead of array", RecordingListener::products, 1, "x", "{}", 0},
    {"products, empty text", RecordingListener::products, -1, "", "", 0},
    {"products, not JSON", RecordingListener::products, 2, "e", "not json", 0},
    {"products, cut short", RecordingListener::products, 3, "e", R"([{"mItemId":"a"},)", 0},
    {"products, trailing text after the array", RecordingListener::products, 4, "t",
     R"([{"mItemId":"a"},{"mItemId":"b"}] trailing)", 2},
    {"products, elements that are not objects", RecordingListener::products, 5, "n",
     R"([1,"s",null,[],{}])", 5},
    {"products, nested too deep", RecordingListener::products, 6, "d", deep, 0},
    {"owned, full", RecordingListener::owned, INT_MIN, "min", store_answers::owned, 1},
    {"owned, object instead of array", RecordingListener::owned, INT_MAX, "max", "{}", 0},
    {"owned, mistyped fields", RecordingListener::owned, 0, "",
     R"([{"mPurchaseDate":"x","mItemPrice":"y","mConsumableYN":true}])", 1},
    {"payment, full", RecordingListener::payment, 0, "caf\xC3\xA9", store_answers::payment, 1},
    {"payment, empty text", RecordingListener::payment, 7, "x", "", 1},
    {"payment, empty object", RecordingListener::payment, 7, "x", "{}", 1},
    {"payment, array instead of object", RecordingListener::payment, 7, "x",
     store_answers::products, 1},
    {"payment, not JSON", RecordingListener::payment, 7, std::string("a\0b", 3), "{", 1},
    {"consume, second element not an object", RecordingListener::consume, 0, "",
     store_answers::consumed, 3},
    {"consume, null", RecordingListener::consume, -7, "", "null", 0},
    {"consume, object instead of array", RecordingListener::consume, 0, "",
     R"({"mPurchaseId":"p"})", 0},
};

TEST_F(AnswerTest, EveryAnswerMakesExactlyOneCallOfItsSlotWithCodeAndTextUnchanged) {
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        RecordingListener recorder;
        IAP::setListener(&recorder);
        deliver(a.slot, a.code, a.text, a.json);
        const std::vector<RecordingListener::Call> calls = recorder.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, a.slot);
        EXPECT_EQ(calls[0].code, a.code);
        EXPECT_EQ(calls[0].text, a.text);
        EXPECT_EQ(calls[0].size(), a.records);
    }
}

TEST_F(AnswerTest, FullAnswersBuildTheirRecordsInArrayOrder) {
    deliver(RecordingListener::products, 0, "", store_answers::products);
    deliver(RecordingListener::owned, 0, "", store_answers::owned);
    deliver(RecordingListener::payment, 0, "", store_answers::payment);
    deliver(RecordingListener::consume, 0, "", store_answers::consumed);
    const std::vector<RecordingListener::Call> calls = listener.calls();
    ASSERT_EQ(calls.size(), 4u);

    ASSERT_EQ(calls[0].products.size(), 2u);
    EXPECT_EQ(calls[0].products[0].mItemName, store_answers::gemName);
    EXPECT_EQ(calls[0].products[0].mItemDesc, "Caf\xC3\xA9 pouch");
    EXPECT_TRUE(calls[0].products[0].mConsumableYN);
    EXPECT_EQ(calls[0].products[1].mItemId, "vip_monthly");
    EXPECT_EQ(calls[0].products[1].mSubscriptionDurationUnit, "MONTH");
    EXPECT_EQ(calls[0].products[1].mFreeTrialPeriod, "7");

    ASSERT_EQ(calls[1].owned.size(), 1u);
    EXPECT_EQ(calls[1].owned[0].mPurchaseId, "SBX-1");
    EXPECT_EQ(calls[1].owned[0].mPassThroughParam, "player=42");

    ASSERT_TRUE(calls[2].purchase.has_value());
    const velmora::PurchaseVo& purchase = *calls[2].purchase;
    EXPECT_EQ(purchase.mItemName, store_answers::gemName);
    EXPECT_EQ(purchase.mItemPrice, static_cast<double>(0.99f));  // read at single precision
    EXPECT_EQ(purchase.mPurchaseId, "SBX-2");
    EXPECT_EQ(purchase.mVerifyUrl, "https://verify/SBX-2");
    EXPECT_EQ(purchase.mPassThroughParam, "player=42");
    EXPECT_EQ(purchase.mReserved2, "r2");

    ASSERT_EQ(calls[3].consumed.size(), 3u);
    EXPECT_EQ(calls[3].consumed[0].mStatusCode, "0");
    EXPECT_EQ(calls[3].consumed[1].mPurchaseId, "");
    EXPECT_EQ(calls[3].consumed[1].mStatusCode, "");
    EXPECT_EQ(calls[3].consumed[2].mPurchaseId, "SBX-3");
    EXPECT_EQ(calls[3].consumed[2].mStatusString, "Purchase not found");
}

// Each after a full payment on the same thread, whose record's storage the
// thread keeps: nothing of it may show through.
TEST_F(AnswerTest, PaymentThatIsNoObjectGivesEveryFieldItsMissingKeyValue) {
    for (const char* json : {"", "{}", "[{\"mItemId\":\"a\"}]", "garbage"}) {
        SCOPED_TRACE(json);
        RecordingListener recorder;
        IAP::setListener(&recorder);
        deliver(RecordingListener::payment, 0, "", store_answers::payment);
        deliver(RecordingListener::payment, 0, "", json);
        ASSERT_EQ(recorder.calls().size(), 2u);
        EXPECT_EQ(recorder.calls()[0].purchase->mPurchaseId, "SBX-2");
        const velmora::PurchaseVo p = *recorder.calls()[1].purchase;
        for (const std::string* text :
             {&p.mItemId, &p.mItemName, &p.mItemPriceString, &p.mCurrencyUnit, &p.mCurrencyCode,
              &p.mItemDesc, &p.mType, &p.mPaymentId, &p.mPurchaseId, &p.mVerifyUrl,
              &p.mPassThroughParam, &p.mItemImageUrl, &p.mItemDownloadUrl, &p.mReserved1,
              &p.mReserved2}) {
            EXPECT_EQ(*text, "");
        }
        EXPECT_EQ(p.mItemPrice, 0.0);
        EXPECT_FALSE(p.mConsumableYN);
        EXPECT_EQ(p.mPurchaseDate, 0);
    }
}

// The fields of a record that still hold something, by key.
template <typename Record>
std::set<std::string> filledFields(const Record& record) {
    std::set<std::string> filled;
    velmora::visitFields(record, [&filled](const char* key, const auto& field, auto) {
        if (!(field == std::decay_t<decltype(field)>{})) {
            filled.insert(key);
        }
    });
    return filled;
}

// Lists built in the elements the thread kept from full ones: nothing of
// those may show through, and the list has exactly the answer's records.
TEST_F(AnswerTest, ListsAfterFullOnesKeepNothingOfThem) {
    RecordingListener recorder;
    IAP::setListener(&recorder);
    for (int round = 0; round < 2; ++round) {
        deliver(RecordingListener::products, 0, "", store_answers::products);
        deliver(RecordingListener::products, 0, "", R"([{},{"mItemId":"x"}])");
        deliver(RecordingListener::owned, 0, "", store_answers::owned);
        deliver(RecordingListener::owned, 0, "", R"([{"mPurchaseId":"p"}])");
        deliver(RecordingListener::consume, 0, "", store_answers::consumed);
        deliver(RecordingListener::consume, 0, "", "[{}]");
    }
    const std::vector<RecordingListener::Call> calls = recorder.calls();
    ASSERT_EQ(calls.size(), 12u);
    for (std::size_t round = 0; round < 2; ++round) {
        const std::vector<RecordingListener::Call>::const_iterator c = calls.begin() + 6 * round;
        ASSERT_EQ(c[0].products.size(), 2u);
        ASSERT_EQ(c[1].products.size(), 2u);
        EXPECT_EQ(filledFields(c[1].products[0]), std::set<std::string>{});
        EXPECT_EQ(filledFields(c[1].products[1]), std::set<std::string>{"mItemId"});
        EXPECT_EQ(c[1].products[1].mItemId, "x");
        ASSERT_EQ(c[3].owned.size(), 1u);
        EXPECT_EQ(filledFields(c[3].owned[0]), std::set<std::string>{"mPurchaseId"});
        ASSERT_EQ(c[5].consumed.size(), 1u);
        EXPECT_EQ(filledFields(c[5].consumed[0]), std::set<std::string>{});
    }
}

TEST_F(AnswerTest, AnswersWithoutAListenerAreDroppedWithoutBeingParsed) {
    IAP::removeListener();
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        velmora_test::AllocationInjector allocations;
        deliver(a.slot, a.code, a.text, a.json);
        EXPECT_EQ(allocations.count(), 0);
    }
    EXPECT_TRUE(listener.calls().empty());
}

TEST(IAPJniWrapperTest, RequestsBeforeTheLibraryIsLoadedReturnNormallyAndCallNoListener) {
    ASSERT_EQ(jnicpp11::Jni::getJvm(), nullptr);
    RecordingListener recorder;
    IAP::setListener(&recorder);
    IAP::setOperationMode(1);
    IAP::getProductDetails("gems_100");
    IAP::getOwnedList("all");
    IAP::startPayment("gems_100", "player=42", true);
    IAP::consumePurchasedItems("SBX-1");
    IAP::removeListener();
    EXPECT_TRUE(recorder.calls().empty());
    EXPECT_EQ(jnicpp11::Jni::getEnv(), nullptr);
}

// Runs in a fresh process (the death test re-executes the binary), so the
// racing calls below are the very first uses of the bridge.
TEST(IAPJniWrapperDeathTest, FirstUsesRacingOnManyThreadsShareOneInstance) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            constexpr int threadCount = 16;
            std::atomic<int> waiting(threadCount);
            std::vector<IAPJniWrapper*> seen(threadCount, nullptr);
            std::atomic<bool> listenerWasNull(true);
            std::vector<std::thread> threads;
            for (int t = 0; t < threadCount; ++t) {
                threads.emplace_back([&, t] {
                    --waiting;
                    while (waiting.load() > 0) {
                    }
                    // A first request, a first answer, a first listener query.
                    switch (t % 3) {
                        case 0:
                            IAP::setOperationMode(1);
                            break;
                        case 1:
                            IAPJniWrapper::getInstance()->onPayment(0, "", "{}");
                            break;
                        default:
                            if (IAP::getListener() != nullptr) {
                                listenerWasNull = false;
                            }
                    }
                    seen[t] = IAPJniWrapper::getInstance();
                });
            }
            for (std::thread& thread : threads) {
                thread.join();
            }
            const bool one = std::set<IAPJniWrapper*>(seen.begin(), seen.end()).size() == 1;
            std::exit(one && listenerWasNull ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
