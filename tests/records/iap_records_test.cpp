#include "IAPRecords.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "json98.h"

namespace {

using json98::Json;
using velmora::BaseVo;
using velmora::ConsumeVo;
using velmora::OwnedProductVo;
using velmora::ProductVo;
using velmora::PurchaseVo;

// Plain values built only from a JSON item; the bridge copies them into lists.
template <typename Record>
constexpr bool isPlainRecord() {
    return !std::is_default_constructible<Record>::value &&
           !std::is_convertible<const Json&, Record>::value &&
           std::is_constructible<Record, const Json&>::value &&
           std::is_copy_constructible<Record>::value && std::is_copy_assignable<Record>::value &&
           std::is_nothrow_move_constructible<Record>::value &&
           std::is_move_assignable<Record>::value && !std::is_polymorphic<Record>::value;
}
static_assert(isPlainRecord<BaseVo>(), "BaseVo");
static_assert(isPlainRecord<ProductVo>(), "ProductVo");
static_assert(isPlainRecord<OwnedProductVo>(), "OwnedProductVo");
static_assert(isPlainRecord<PurchaseVo>(), "PurchaseVo");
static_assert(isPlainRecord<ConsumeVo>(), "ConsumeVo");
static_assert(std::is_base_of<BaseVo, ProductVo>::value &&
                  std::is_base_of<BaseVo, OwnedProductVo>::value &&
                  std::is_base_of<BaseVo, PurchaseVo>::value &&
                  !std::is_base_of<BaseVo, ConsumeVo>::value,
              "record bases");

Json parseAnswer(const std::string& text) {
    const Json value = Json::parse(text);
    EXPECT_TRUE(value.is_valid()) << text;
    return value;
}

Json object(std::initializer_list<std::pair<const std::string, Json>> entries) {
    return Json(std::map<std::string, Json>(entries));
}

Json text(const char* s) {
    return Json(std::string(s));
}

// Every field of every record at its missing-key value.
// Every field of the record at its missing-key value: empty, 0 or false.
template <typename Record>
void expectEmpty(const Record& r) {
    visitFields(r, [](const char* key, const auto& value, auto /*conversion*/) {
        EXPECT_EQ(value, std::decay_t<decltype(value)>()) << key;
    });
}

// Every field of the record read from the answer, none left at its
// missing-key value: a field added to the record's list fails the record's
// "reads every field" test below until its answer carries the key (and the
// test a value to expect).
template <typename Record>
void expectEveryFieldRead(const Record& r) {
    visitFields(r, [](const char* key, const auto& value, auto /*conversion*/) {
        EXPECT_NE(value, std::decay_t<decltype(value)>())
            << key << " was not read: the answer of this test lacks it";
    });
}

// The item fields shared by the three full answers below: a non-ASCII name
// sent partly raw and partly escaped (U+1F525 as a surrogate pair), and a
// price that a float holds exactly.
const char kItemFields[] =
    R"("mItemId":"sword_fire_01","mItemName":"Épée de feu \ud83d\udd25",)"
    R"("mItemPrice":1200,"mItemPriceString":"₩1,200","mCurrencyUnit":"₩",)"
    R"("mCurrencyCode":"KRW","mItemDesc":"Une épée \"légendaire\"\nniveau 3",)"
    R"("mType":"subscription","mConsumableYN":"Y",)";

void expectItemFields(const BaseVo& r) {
    EXPECT_EQ(r.mItemId, "sword_fire_01");
    EXPECT_EQ(r.mItemName, "Épée de feu \xF0\x9F\x94\xA5");
    EXPECT_EQ(r.mItemPrice, 1200.0);
    EXPECT_EQ(r.mItemPriceString, "₩1,200");
    EXPECT_EQ(r.mCurrencyUnit, "₩");
    EXPECT_EQ(r.mCurrencyCode, "KRW");
    EXPECT_EQ(r.mItemDesc, "Une épée \"légendaire\"\nniveau 3");
    EXPECT_EQ(r.mType, "subscription");
    EXPECT_TRUE(r.mConsumableYN);
}

TEST(ProductVoTest, ReadsEveryFieldOfAProductAnswer) {
    const Json answer =
        parseAnswer(std::string("[{") + kItemFields +
                    R"("mSubscriptionDurationUnit":"MONTH","mSubscriptionDurationMultiplier":"3",)"
                    R"("mItemImageUrl":"https://img.example.com/sword.png",)"
                    R"("mItemDownloadUrl":"https://dl.example.com/sword.pak",)"
                    R"("mReserved1":"first","mReserved2":"second","mFreeTrialPeriod":"7D",)"
                    R"("mUnknownKey":"ignored"}])");
    ASSERT_EQ(answer.array_items().size(), 1u);
    const ProductVo r(answer.array_items()[0]);

    expectEveryFieldRead(r);
    expectItemFields(r);
    EXPECT_EQ(r.mSubscriptionDurationUnit, "MONTH");
    EXPECT_EQ(r.mSubscriptionDurationMultiplier, "3");
    EXPECT_EQ(r.mItemImageUrl, "https://img.example.com/sword.png");
    EXPECT_EQ(r.mItemDownloadUrl, "https://dl.example.com/sword.pak");
    EXPECT_EQ(r.mReserved1, "first");
    EXPECT_EQ(r.mReserved2, "second");
    EXPECT_EQ(r.mFreeTrialPeriod, "7D");
}

TEST(OwnedProductVoTest, ReadsEveryFieldOfAnOwnedItemAnswer) {
    const Json answer = parseAnswer(std::string("[{") + kItemFields +
                                    R"("mPaymentId":"TPMT2024122100001",)"
                                    R"("mPurchaseId":"ZPUR000000000042","mPurchaseDate":600,)"
                                    R"("mPassThroughParam":"b3JkZXI9NDI7dXNlcj3DqQ==",)"
                                    R"("mSubscriptionEndDate":-86400}])");
    ASSERT_EQ(answer.array_items().size(), 1u);
    const OwnedProductVo r(answer.array_items()[0]);

    expectEveryFieldRead(r);
    expectItemFields(r);
    EXPECT_EQ(r.mPaymentId, "TPMT2024122100001");
    EXPECT_EQ(r.mPurchaseId, "ZPUR000000000042");
    EXPECT_EQ(r.mPurchaseDate, 600);
    EXPECT_EQ(r.mPassThroughParam, "order=42;user=é");
    EXPECT_EQ(r.mSubscriptionEndDate, -86400);
}

TEST(PurchaseVoTest, ReadsEveryFieldOfAPaymentAnswer) {
    const PurchaseVo r(parseAnswer(
        std::string("{") + kItemFields +
        R"("mPaymentId":"TPMT2024122100002","mPurchaseId":"ZPUR000000000043",)"
        R"("mPurchaseDate":86400,"mVerifyUrl":"https://iap.example.com/verify?id=43",)"
        R"("mPassThroughParam":"c2Vzc2lvbj05ZjJj","mItemImageUrl":"https://img.example.com/a.png",)"
        R"("mItemDownloadUrl":"https://dl.example.com/a.pak","mReserved1":"one",)"
        R"("mReserved2":"two"})"));

    expectEveryFieldRead(r);
    expectItemFields(r);
    EXPECT_EQ(r.mPaymentId, "TPMT2024122100002");
    EXPECT_EQ(r.mPurchaseId, "ZPUR000000000043");
    EXPECT_EQ(r.mPurchaseDate, 86400);
    EXPECT_EQ(r.mVerifyUrl, "https://iap.example.com/verify?id=43");
    EXPECT_EQ(r.mPassThroughParam, "session=9f2c");
    EXPECT_EQ(r.mItemImageUrl, "https://img.example.com/a.png");
    EXPECT_EQ(r.mItemDownloadUrl, "https://dl.example.com/a.pak");
    EXPECT_EQ(r.mReserved1, "one");
    EXPECT_EQ(r.mReserved2, "two");
}

TEST(ConsumeVoTest, ReadsEveryFieldOfEachConsumeResult) {
    const Json answer = parseAnswer(
        R"([{"mPurchaseId":"ZPUR1","mStatusString":"success","mStatusCode":"0"},)"
        R"({"mPurchaseId":"ZPUR2","mStatusString":"échec réseau \u2014 réessayez","mStatusCode":"100"}])");
    ASSERT_EQ(answer.array_items().size(), 2u);
    const ConsumeVo first(answer.array_items()[0]);
    const ConsumeVo second(answer.array_items()[1]);
    expectEveryFieldRead(first);
    expectEveryFieldRead(second);

    EXPECT_EQ(first.mPurchaseId, "ZPUR1");
    EXPECT_EQ(first.mStatusString, "success");
    EXPECT_EQ(first.mStatusCode, "0");
    EXPECT_EQ(second.mPurchaseId, "ZPUR2");
    EXPECT_EQ(second.mStatusString, "échec réseau — réessayez");
    EXPECT_EQ(second.mStatusCode, "100");
}

struct FlagCase {
    const char* name;
    Json item;
    bool consumable;
};

TEST(BaseVoTest, ConsumableExactlyWhenTheStoreSendsUpperCaseY) {
    const FlagCase cases[] = {
        {"Y", object({{"mConsumableYN", text("Y")}}), true},
        {"N", object({{"mConsumableYN", text("N")}}), false},
        {"y", object({{"mConsumableYN", text("y")}}), false},
        {"YES", object({{"mConsumableYN", text("YES")}}), false},
        {"Yes", object({{"mConsumableYN", text("Yes")}}), false},
        {"Y with blank", object({{"mConsumableYN", text("Y ")}}), false},
        {"Y with zero byte", object({{"mConsumableYN", Json(std::string("Y\0", 2))}}), false},
        {"empty", object({{"mConsumableYN", text("")}}), false},
        {"JSON true", object({{"mConsumableYN", Json(true)}}), false},
        {"absent", object({{"mItemId", text("Y")}}), false},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BaseVo(c.item).mConsumableYN, c.consumable);
        EXPECT_EQ(ProductVo(c.item).mConsumableYN, c.consumable);
        EXPECT_EQ(OwnedProductVo(c.item).mConsumableYN, c.consumable);
        EXPECT_EQ(PurchaseVo(c.item).mConsumableYN, c.consumable);
    }
}

TEST(BaseVoTest, PriceIsTheJsonNumberUnchanged) {
    EXPECT_EQ(BaseVo(object({{"mItemPrice", Json(0.99)}})).mItemPrice, 0.99);
    EXPECT_EQ(BaseVo(object({{"mItemPrice", Json(-12.5)}})).mItemPrice, -12.5);
    EXPECT_EQ(BaseVo(object({})).mItemPrice, 0.0);
}

struct DateCase {
    const char* name;
    Json item;  // holds the value under both date keys, or neither
    std::int64_t expected;
};

// Dates hold 64 bits on every target, also where long has 32 (armeabi-v7a,
// x86, Windows): milliseconds since 1970 pass unchanged there too.
TEST(DateFieldsTest, NumbersAreTruncatedTowardZeroAtSixtyFourBits) {
    static_assert(
        std::is_same<decltype(OwnedProductVo::mPurchaseDate), std::int64_t>::value &&
            std::is_same<decltype(OwnedProductVo::mSubscriptionEndDate), std::int64_t>::value &&
            std::is_same<decltype(PurchaseVo::mPurchaseDate), std::int64_t>::value,
        "dates are 64-bit");
    const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto dates = [](Json v) { return object({{"mPurchaseDate", v}, {"mSubscriptionEndDate", v}}); };
    const DateCase cases[] = {
        {"600", dates(Json(600.0)), 600},
        {"12.9", dates(Json(12.9)), 12},
        {"-3.7", dates(Json(-3.7)), -3},
        {"-0.5", dates(Json(-0.5)), 0},
        {"absent", object({}), 0},
        {"a text", dates(Json(std::string("1797854393638"))), 0},
        {"parsed milliseconds",
         parseAnswer(R"({"mPurchaseDate":1797854393638,"mSubscriptionEndDate":1797854393638})"),
         1797854393638LL},
        {"a fraction of a millisecond", dates(Json(1797854393638.75)), 1797854393638LL},
        {"beyond 32 bits, negative", dates(Json(-3e10)), -30000000000LL},
        {"largest double below 2^63", dates(Json(9223372036854774784.0)), 9223372036854774784LL},
        {"2^63", dates(Json(9223372036854775808.0)), min64},
        {"-2^63", dates(Json(-9223372036854775808.0)), min64},
        {"below -2^63", dates(Json(-9223372036854777856.0)), min64},
        {"1e300", dates(Json(1e300)), min64},
        {"infinity", dates(Json(inf)), min64},
        {"-infinity", dates(Json(-inf)), min64},
        {"NaN", dates(Json(nan)), min64},
    };
    for (const DateCase& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnedProductVo owned(c.item);
        EXPECT_EQ(owned.mPurchaseDate, c.expected);
        EXPECT_EQ(owned.mSubscriptionEndDate, c.expected);
        EXPECT_EQ(PurchaseVo(c.item).mPurchaseDate, c.expected);
    }
}

struct TextFieldCase {
    const char* name;
    const char* key;
    Json value;
    std::string expected;
    std::function<std::string(const Json&)> read;
};

TEST(TextFieldsTest, CodesAndMultipliersAreReadAsStringsOnly) {
    auto statusCode = [](const Json& j) { return ConsumeVo(j).mStatusCode; };
    auto multiplier = [](const Json& j) { return ProductVo(j).mSubscriptionDurationMultiplier; };
    const TextFieldCase cases[] = {
        {"status code string 0", "mStatusCode", text("0"), "0", statusCode},
        {"status code number 0", "mStatusCode", Json(0.0), "", statusCode},
        {"status code null", "mStatusCode", Json(), "", statusCode},
        {"multiplier string 3", "mSubscriptionDurationMultiplier", text("3"), "3", multiplier},
        {"multiplier number 3", "mSubscriptionDurationMultiplier", Json(3.0), "", multiplier},
        {"multiplier array", "mSubscriptionDurationMultiplier", Json(std::vector<Json>{text("3")}),
         "", multiplier},
    };
    for (const TextFieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read(object({{c.key, c.value}})), c.expected);
    }
}

struct PassThroughCase {
    const char* name;
    Json item;
    std::string expected;
};

TEST(PassThroughTest, HoldsTheDecodedBytes) {
    auto param = [](Json v) { return object({{"mPassThroughParam", v}}); };
    const PassThroughCase cases[] = {
        {"YWJj", param(text("YWJj")), "abc"},
        {"padded", param(text("YWJjZA==")), "abcd"},
        {"unpadded", param(text("YWJjZA")), "abcd"},
        {"stops at blank", param(text("YW Jj")), "a"},
        {"absent", object({}), ""},
        {"not a string", param(Json(42.0)), ""},
        {"zero bytes kept", param(text("AGEAYgA=")), std::string("\0a\0b\0", 5)},
    };
    for (const PassThroughCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OwnedProductVo(c.item).mPassThroughParam, c.expected);
        EXPECT_EQ(PurchaseVo(c.item).mPassThroughParam, c.expected);
    }
}

TEST(NonObjectItemTest, GivesEveryRecordItsMissingKeyValues) {
    // A full payment object inside an array: the array itself has no keys.
    const Json payment = object({{"mItemId", text("x")},
                                 {"mConsumableYN", text("Y")},
                                 {"mPurchaseDate", Json(600.0)},
                                 {"mPassThroughParam", text("YWJj")},
                                 {"mStatusCode", text("0")}});
    const std::pair<const char*, Json> items[] = {
        {"number", Json(42.0)},
        {"string", text("mItemId")},
        {"null", Json()},
        {"true", Json(true)},
        {"array", Json(std::vector<Json>{payment})},
        {"parse failure", Json::parse("{\"mItemId\" \"x\"}")},
        {"empty object", object({})},
    };
    for (const auto& item : items) {
        SCOPED_TRACE(item.first);
        expectEmpty(BaseVo(item.second));
        expectEmpty(ProductVo(item.second));
        expectEmpty(OwnedProductVo(item.second));
        expectEmpty(PurchaseVo(item.second));
        expectEmpty(ConsumeVo(item.second));
    }
}

TEST(NonObjectItemTest, KeepsItsPlaceAmongProducts) {
    const Json answer = parseAnswer(R"([{"mItemId":"a"},7,"b",null,[],{"mItemId":"c"}])");
    std::vector<ProductVo> products;
    for (const Json& item : answer.array_items()) {
        products.push_back(ProductVo(item));
    }

    ASSERT_EQ(products.size(), 6u);
    EXPECT_EQ(products[0].mItemId, "a");
    for (std::size_t i = 1; i < 5; ++i) {
        SCOPED_TRACE(i);
        expectEmpty(products[i]);
    }
    EXPECT_EQ(products[5].mItemId, "c");
}

TEST(RecordCopyTest, CopiesAreIndependentAndComplete) {
    PurchaseVo original(object({{"mItemId", text("x")},
                                {"mPurchaseDate", Json(600.0)},
                                {"mPassThroughParam", text("AGEA")},
                                {"mReserved2", text("r")}}));
    const PurchaseVo copy(original);
    original.mItemId = "changed";
    original.mPassThroughParam.clear();

    EXPECT_EQ(copy.mItemId, "x");
    EXPECT_EQ(copy.mPurchaseDate, 600);
    EXPECT_EQ(copy.mPassThroughParam, std::string("\0a\0", 3));
    EXPECT_EQ(copy.mReserved2, "r");
}

}  // namespace
