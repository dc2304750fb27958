// Hostile answers through the bridge's answer handlers, without a VM: deep
// nesting, ten-megabyte answers, every byte value inside and between the
// tokens, and every truncation of a real answer. Each answer must give exactly
// one listener call, and the parts that can be read must reach the records.

#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "IAPJniWrapper.h"
#include "IAPListener.h"
#include "IAPRecords.h"
#include "base64.h"
#include "json98.h"
#include "answer_generator.h"

namespace {

using velmora::IAPJniWrapper;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
const double sanitizerSlowdown = 10.0;
#else
const double sanitizerSlowdown = 1.0;
#endif

// Time bounds stretch in sanitizer builds, and by VELMORA_TEST_TIME_SCALE
// where the runner is slower still (valgrind).
double timeScale() {
    const char* scale = std::getenv("VELMORA_TEST_TIME_SCALE");
    const double value = scale != nullptr ? std::atof(scale) : 0.0;
    return sanitizerSlowdown * (value >= 1.0 ? value : 1.0);
}

class RecordingListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&,
                       const std::vector<velmora::ProductVo>& records) override {
        ++calls[0];
        products = records;
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& records) override {
        ++calls[1];
        owned = records;
    }
    void onPayment(int, const std::string&, const velmora::PurchaseVo& record) override {
        ++calls[2];
        payment.assign(1, record);
    }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& records) override {
        ++calls[3];
        consumed = records;
    }

    int total() const { return calls[0] + calls[1] + calls[2] + calls[3]; }

    int calls[4] = {0, 0, 0, 0};
    std::vector<velmora::ProductVo> products;
    std::vector<velmora::OwnedProductVo> owned;
    std::vector<velmora::PurchaseVo> payment;
    std::vector<velmora::ConsumeVo> consumed;
};

using Handler = void (IAPJniWrapper::*)(int, const std::string&, const std::string&);
const Handler handlers[4] = {&IAPJniWrapper::onGetProducts, &IAPJniWrapper::onGetOwnedProducts,
                             &IAPJniWrapper::onPayment, &IAPJniWrapper::onConsumePurchasedItems};

class HostileInputTest : public ::testing::Test {
  protected:
    void SetUp() override { IAPJniWrapper::getInstance()->setListener(&listener); }
    void TearDown() override { IAPJniWrapper::getInstance()->removeListener(); }

    // Delivers json through every kind of answer; each kind must be called
    // exactly once.
    void deliverAsEveryKind(const std::string& json) {
        for (int kind = 0; kind < 4; ++kind) {
            const int before = listener.calls[kind];
            (IAPJniWrapper::getInstance()->*handlers[kind])(7, "hostile", json);
            ASSERT_EQ(listener.calls[kind], before + 1) << "kind " << kind;
        }
    }

    RecordingListener listener;
};

std::string nestedArrays(int depth, const std::string& inner) {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string nestedObjects(int depth, const std::string& inner) {
    std::string out;
    for (int i = 0; i < depth; ++i) {
        out += "{\"mItemId\":";
    }
    out += inner;
    return out + std::string(depth, '}');
}

// Runs body on a thread with a small stack, so that unbounded recursion would
// crash here rather than pass on a main thread's eight megabytes.
template <typename Body>
void onSmallStack(Body body) {
    struct Call {
        static void* run(void* arg) {
            (*static_cast<Body*>(arg))();
            return nullptr;
        }
    };
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    // Enough for the hundred levels of the limit even in sanitizer builds.
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, 1024 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attributes, &Call::run, &body), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(HostileInputTest, NestingUpToTheLimitParsesAndOneLevelMoreGivesNull) {
    struct Case {
        std::string text;
        bool parses;
    };
    const Case cases[] = {
        {nestedArrays(100, "1"), true},      {nestedArrays(101, "1"), false},
        {nestedArrays(101, ""), true},       {nestedArrays(102, ""), false},
        {nestedObjects(100, "\"x\""), true}, {nestedObjects(101, "\"x\""), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + "... (" + std::to_string(c.text.size()) + " bytes)");
        const json98::Json value = json98::Json::parse(c.text);
        EXPECT_EQ(value.is_valid(), c.parses);
        EXPECT_EQ(value.is_null(), !c.parses);
        deliverAsEveryKind(c.text);
        // The outermost level is one element (or one object) when it parsed.
        const bool array = c.text[0] == '[';
        EXPECT_EQ(listener.products.size(), c.parses && array ? 1u : 0u);
    }
}

TEST_F(HostileInputTest, AMillionOpeningBracketsStopAtTheLimitWithoutExhaustingTheStack) {
    const std::string texts[] = {std::string(1000000, '['), std::string(1000000, '{'),
                                 nestedObjects(1000000, "")};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 12));
        onSmallStack([&] {
            const json98::Json value = json98::Json::parse(text);
            EXPECT_TRUE(value.is_null() || value.type() == json98::Json::TYPE_STRING);
            EXPECT_FALSE(value.is_valid());
            deliverAsEveryKind(text);
        });
        EXPECT_TRUE(listener.products.empty());
        EXPECT_TRUE(listener.consumed.empty());
        ASSERT_EQ(listener.payment.size(), 1u);
        EXPECT_EQ(listener.payment[0].mItemId, "");
    }
}

TEST_F(HostileInputTest, TenMegabyteProductListBecomesRecordsInBoundedTime) {
    const std::string text = velmora_test::productListOfSize(10 * 1024 * 1024);
    const auto start = std::chrono::steady_clock::now();
    IAPJniWrapper::getInstance()->onGetProducts(0, "big", text);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_EQ(listener.calls[0], 1);
    ASSERT_GT(listener.products.size(), 10000u);
    const velmora::ProductVo& last = listener.products.back();
    const std::size_t lastIndex = listener.products.size() - 1;
    char expectedId[64];
    std::snprintf(expectedId, sizeof expectedId, "com.velmora.game.item_%06zu", lastIndex);
    EXPECT_EQ(last.mItemId, expectedId);
    EXPECT_EQ(last.mItemImageUrl.substr(0, 8), "https://");
    // About twenty thousand products; linear work takes well under a second.
    EXPECT_LT(seconds, 10.0 * timeScale());
}

// Each byte value raw in a string, and as a \u escape.
TEST_F(HostileInputTest, EveryByteValueInAStringGivesOneCallAndTheBytesThatAreValid) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE("byte " + std::to_string(b));
        const char byte = static_cast<char>(b);
        const std::string raw = std::string("[{\"mItemName\":\"x") + byte + "y\"}]";
        deliverAsEveryKind(raw);
        // Control bytes must be escaped; a raw quote or backslash breaks the
        // string. Every other byte passes through unchanged.
        const bool valid = b >= 0x20 && b != '"' && b != '\\';
        ASSERT_EQ(listener.products.size(), valid ? 1u : 0u);
        if (valid) {
            EXPECT_EQ(listener.products[0].mItemName, std::string("x") + byte + "y");
        }

        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", b);
        deliverAsEveryKind(std::string("[{\"mItemName\":\"x") + escape + "y\"}]");
        std::string utf8 = "x";
        if (b < 0x80) {
            utf8 += byte;
        } else {
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
        utf8 += 'y';
        ASSERT_EQ(listener.products.size(), 1u);
        EXPECT_EQ(listener.products[0].mItemName, utf8);
    }
}

TEST_F(HostileInputTest, PassThroughParamCarriesEveryByteValue) {
    std::string bytes;
    for (int b = 0; b < 256; ++b) {
        bytes += static_cast<char>(b);
    }
    const std::string encoded =
        base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), 256);
    deliverAsEveryKind("[{\"mPassThroughParam\":\"" + encoded + "\"}]");
    ASSERT_EQ(listener.owned.size(), 1u);
    EXPECT_EQ(listener.owned[0].mPassThroughParam, bytes);
    deliverAsEveryKind("{\"mPassThroughParam\":\"" + encoded + "\"}");
    ASSERT_EQ(listener.payment.size(), 1u);
    EXPECT_EQ(listener.payment[0].mPassThroughParam, bytes);
}

// Every byte value inserted at every position of a small answer, and every
// prefix of a real one: no crash, one call each.
TEST_F(HostileInputTest, AnyByteAnywhereAndAnyTruncationGiveExactlyOneCall) {
    const std::string small = "[{\"mItemId\":\"a\",\"mItemPrice\":1.5,\"mConsumableYN\":\"Y\"}]";
    int delivered = 0;
    for (std::size_t at = 0; at <= small.size(); ++at) {
        for (int b = 0; b < 256; ++b) {
            std::string text = small;
            text.insert(at, 1, static_cast<char>(b));
            deliverAsEveryKind(text);
            delivered += 4;
        }
    }
    const std::string payment = velmora_test::paymentAnswer();
    for (std::size_t length = 0; length < payment.size(); ++length) {
        deliverAsEveryKind(payment.substr(0, length));
        delivered += 4;
    }
    EXPECT_EQ(listener.total(), delivered);
}

}  // namespace
