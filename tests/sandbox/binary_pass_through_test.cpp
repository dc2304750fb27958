// A game's pass-through parameter carried through the sandbox store, as a
// game buys: startPayment on the game's thread, the payment's answer and then
// the owned list's on the store's thread. The parameter travels as a UTF-8
// text, so binary data goes in Base64 and is decoded from the record after.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <velmora/IAP.h>
#include <velmora/VelmoraSandbox.h>
#include <velmora/base64.h>

namespace {

using namespace std::chrono_literals;

// The pass-through fields the game got back for one purchase: from the
// payment's answer and from the owned list that follows it.
struct Returned {
    int paymentCode = -1;
    std::string purchaseId;
    std::string fromPayment;
    bool owned = false;
    std::string fromOwnedList;
};

class Shop : public velmora::IAPListener {
  public:
    void onPayment(int code, const std::string&, const velmora::PurchaseVo& purchase) override {
        std::lock_guard<std::mutex> lock(mutex);
        returned.paymentCode = code;
        returned.purchaseId = purchase.mPurchaseId;
        returned.fromPayment = purchase.mPassThroughParam;
        ++answers;
        arrived.notify_all();
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (const velmora::OwnedProductVo& item : owned) {
            if (item.mPurchaseId == returned.purchaseId) {
                returned.owned = true;
                returned.fromOwnedList = item.mPassThroughParam;
            }
        }
        ++answers;
        arrived.notify_all();
    }
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {}
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}

    // Buys `itemId` with `passThroughParam`, then lists what the user owns.
    Returned buy(const std::string& itemId, const std::string& passThroughParam) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            returned = Returned();
            answers = 0;
        }
        velmora::IAP::startPayment(itemId, passThroughParam, false);
        if (!await(1)) {
            return Returned();
        }
        velmora::IAP::getOwnedList("all");
        await(2);
        std::lock_guard<std::mutex> lock(mutex);
        return returned;
    }

  private:
    bool await(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return arrived.wait_for(lock, 6s, [&] { return answers >= count; });
    }

    std::mutex mutex;
    std::condition_variable arrived;
    Returned returned;
    int answers = 0;
};

Shop shop;

class SandboxEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        velmora::sandbox::SandboxVm::Options options;
        options.checkJni = true;
        std::string error;
        vm = velmora::sandbox::SandboxVm::start(options, error);
        ASSERT_TRUE(vm) << error;
        velmora::IAP::setListener(&shop);
    }
    void TearDown() override {
        vm.reset();
        velmora::IAP::removeListener();
    }

  private:
    std::unique_ptr<velmora::sandbox::SandboxVm> vm;
};

std::string allByteValues() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string encoded(const std::string& bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned int>(bytes.size()));
}

struct PassThroughCase {
    const char* name;
    std::string sent;  // what the game passes to startPayment
    // What the record's field holds, once the game has decoded it if it
    // encoded what it sent.
    std::string received;
    bool gameDecodes;
};

class BinaryPassThroughTest : public ::testing::TestWithParam<PassThroughCase> {};

TEST_P(BinaryPassThroughTest, RecordsHoldWhatTheGameSent) {
    const PassThroughCase& row = GetParam();
    const Returned returned = shop.buy("gems_100", row.sent);
    ASSERT_EQ(returned.paymentCode, 0);
    ASSERT_FALSE(returned.purchaseId.empty());
    ASSERT_TRUE(returned.owned) << returned.purchaseId << " not in the owned list";
    for (const std::string& field : {returned.fromPayment, returned.fromOwnedList}) {
        EXPECT_EQ(row.gameDecodes ? base64_decode(field) : field, row.received);
    }
}

const std::string replacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

INSTANTIATE_TEST_SUITE_P(
    Payloads, BinaryPassThroughTest,
    ::testing::Values(
        // Binary data, the way the docs tell a game to carry it.
        PassThroughCase{"AllByteValuesInBase64", encoded(allByteValues()), allByteValues(), true},
        PassThroughCase{"EmptyInBase64", encoded(""), "", true},
        // A UTF-8 text travels as it is, characters beyond U+FFFF included.
        PassThroughCase{"Utf8TextAsItIs",
                        "player=42;shop=Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x8E\xAE",
                        "player=42;shop=Caf\xC3\xA9 \xE2\x98\x95 \xF0\x9F\x8E\xAE", false},
        // Bytes that are not UTF-8, sent without Base64, come back replaced.
        PassThroughCase{"BytesThatAreNotUtf8AreReplaced",
                        "a\xFF"
                        "b\xC3",
                        "a" + replacement + "b" + replacement, false}),
    [](const ::testing::TestParamInfo<PassThroughCase>& row) { return row.param.name; });

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new SandboxEnvironment);
    return RUN_ALL_TESTS();
}
