#include "IAPAnswerRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "IAPKeyIndex.h"
#include "IAPRecords.h"
#include "base64.h"
#include "json98.h"

namespace {

using json98::Json;
using velmora::ConsumeVo;
using velmora::OwnedProductVo;
using velmora::ProductVo;
using velmora::PurchaseVo;

// A field as text for comparisons and messages: texts as they are, numbers
// by their bits as well as their value, so that doubles compare bit for bit.
struct Shown {
    std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
    std::string operator()(double v) const {
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return std::to_string(v) + " (bits " + std::to_string(bits) + ")";
    }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
};

template <typename Record>
std::vector<std::string> fieldsOf(const Record& record) {
    std::vector<std::string> out;
    velmora::visitFields(record, [&out](const char* key, const auto& field, auto) {
        out.push_back(std::string(key) + "=" + Shown()(field));
    });
    return out;
}

template <typename Record>
std::vector<std::vector<std::string>> fieldsOf(const std::vector<Record>& records) {
    std::vector<std::vector<std::string>> out;
    for (const Record& r : records) {
        out.push_back(fieldsOf(r));
    }
    return out;
}

// The answers the one-pass path must read exactly as the tree does, and
// whether it reads them itself (true) or leaves them to the tree path.
struct AnswerCase {
    const char* name;
    std::string text;
    bool readInOnePass;
};

const AnswerCase kAnswers[] = {
    {"product list", R"([{"mItemId":"a","mItemPrice":0.99,"mConsumableYN":"Y"},{"mItemId":"b"}])",
     true},
    {"whitespace around everything", " \n[ { \"mItemId\" : \"a\" } ]\t\r\n", true},
    {"empty list", "[]", true},
    {"duplicate keys: the last wins",
     R"([{"mItemId":"a","mItemId":"b","mItemPrice":1.5,"mItemPrice":null,"mPurchaseId":"p",)"
     R"("mPurchaseId":7,"mConsumableYN":"Y","mConsumableYN":true}])",
     true},
    {"numbers where strings are expected",
     R"([{"mItemId":12,"mStatusCode":0,"mConsumableYN":89,"mPassThroughParam":1}])", true},
    {"strings and booleans where numbers are expected",
     R"([{"mItemPrice":true,"mPurchaseDate":false,"mSubscriptionEndDate":"12"}])", true},
    {"containers under listed keys",
     R"([{"mItemId":["x"],"mItemPrice":{"mItemPrice":2},"mItemName":{}}])", true},
    {"unlisted keys with nested values",
     R"([{"extra":{"mItemId":"inner","deep":[[[{}]]]},"mItemId":"outer"}])", true},
    {"non-object elements keep their place",
     R"([{"mItemId":"a"},7,"b",null,true,[],[{"mItemId":"x"}],{"mItemId":"c"}])", true},
    {"escapes, surrogates and zero bytes",
     R"([{"mItemName":"a\u0000b\ud83d\ude00 \ud800x \udc00 \\\/\"\b\f\n\r\t\u00e9",)"
     R"("mPassThroughParam":"AGEAYgA=","mItemId":"\u0041"}])",
     true},
    {"single precision fractions and big integers",
     R"([{"mItemPrice":0.1,"mPurchaseDate":1734567890123,"mSubscriptionEndDate":12.9},)"
     R"({"mItemPrice":123456789012345678,"mPurchaseDate":-3.7,"mSubscriptionEndDate":1e2}])",
     true},
    {"out of range numbers",
     R"([{"mItemPrice":1e39,"mPurchaseDate":1e300,"mSubscriptionEndDate":-1e19},)"
     R"({"mItemPrice":-1e400,"mPurchaseDate":9223372036854775807,"mSubscriptionEndDate":1e-50}])",
     true},
    {"an object where a list is expected", R"({"mItemId":"a","mPurchaseId":"p"})", true},
    {"a scalar answer", R"("mItemId")", true},
    {"payment object", R"({"mItemId":"a","mPurchaseDate":600,"mVerifyUrl":"https://v"})", true},
    {"text after the value", R"([{"mItemId":"a"}] [)", false},
    {"a second value", R"({"mItemId":"a"}{"mItemId":"b"})", false},
    {"failed parse", R"([{"mItemId":"a"},{"mItemId" "b"}])", false},
    {"truncated", R"([{"mItemId":"a"},{"mItemId":"b)", false},
    {"empty text", "", false},
    {"bad escape", R"([{"mItemId":"a\x"}])", false},
    {"nesting at the limit", std::string(101, '[') + std::string(101, ']'), true},
    {"nesting beyond the limit", std::string(102, '[') + std::string(102, ']'), false},
};

template <typename Record>
void expectListLikeTheTree(const AnswerCase& c) {
    const std::vector<Record> tree = velmora::recordsFromTree<Record>(c.text);
    std::vector<Record> onePass;
    EXPECT_EQ(velmora::recordsInOnePass(c.text, onePass), c.readInOnePass);
    if (c.readInOnePass) {
        EXPECT_EQ(fieldsOf(onePass), fieldsOf(tree));
    }
    EXPECT_EQ(fieldsOf(velmora::recordsFromAnswer<Record>(c.text)), fieldsOf(tree));
}

TEST(AnswerRecordsTest, OnePassGivesTheTreesRecordsOrLeavesTheAnswerToIt) {
    for (const AnswerCase& c : kAnswers) {
        SCOPED_TRACE(c.name);
        expectListLikeTheTree<ProductVo>(c);
        expectListLikeTheTree<OwnedProductVo>(c);
        expectListLikeTheTree<ConsumeVo>(c);

        const PurchaseVo tree = velmora::purchaseFromTree(c.text);
        PurchaseVo onePass(Json::nul_json);
        EXPECT_EQ(velmora::purchaseInOnePass(c.text, onePass), c.readInOnePass);
        if (c.readInOnePass) {
            EXPECT_EQ(fieldsOf(onePass), fieldsOf(tree));
        }
        EXPECT_EQ(fieldsOf(velmora::purchaseFromAnswer(c.text)), fieldsOf(tree));
    }
}

TEST(AnswerRecordsTest, ReadsTheCornerCasesAsTheTreeDefinesThem) {
    const std::vector<ProductVo> duplicates =
        velmora::recordsFromAnswer<ProductVo>(kAnswers[3].text);
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(duplicates[0].mItemId, "b");
    EXPECT_EQ(duplicates[0].mItemPrice, 0.0);
    EXPECT_FALSE(duplicates[0].mConsumableYN);

    // A boolean's number is the slot json98 keeps it in, not 0 or 1.
    const std::vector<OwnedProductVo> booleans =
        velmora::recordsFromAnswer<OwnedProductVo>(kAnswers[5].text);
    ASSERT_EQ(booleans.size(), 1u);
    const double trueSlot = Json(true).double_value();
    EXPECT_EQ(std::memcmp(&booleans[0].mItemPrice, &trueSlot, sizeof trueSlot), 0);
    EXPECT_EQ(booleans[0].mPurchaseDate, 0);
    EXPECT_EQ(booleans[0].mSubscriptionEndDate, 0);

    const std::vector<ProductVo> escaped = velmora::recordsFromAnswer<ProductVo>(kAnswers[9].text);
    ASSERT_EQ(escaped.size(), 1u);
    EXPECT_EQ(
        escaped[0].mItemName,
        std::string("a\0b\xF0\x9F\x98\x80 \xED\xA0\x80x \xED\xB0\x80 \\/\"\b\f\n\r\t\xC3\xA9", 27));
    EXPECT_EQ(escaped[0].mItemId, "A");

    const std::vector<OwnedProductVo> numbers =
        velmora::recordsFromAnswer<OwnedProductVo>(kAnswers[11].text);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(numbers[0].mItemPrice, std::numeric_limits<double>::infinity());
    EXPECT_EQ(numbers[0].mPurchaseDate, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(numbers[0].mSubscriptionEndDate, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(numbers[1].mPurchaseDate, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(numbers[1].mSubscriptionEndDate, 0);

    // The tree's records of a text with trailing text: the value before it.
    EXPECT_EQ(velmora::recordsFromAnswer<ProductVo>(kAnswers[15].text).size(), 1u);
    EXPECT_EQ(velmora::recordsFromAnswer<ProductVo>(kAnswers[8].text).size(), 8u);
}

// Every listed field of every record, under its key, against values of each
// JSON type, read both ways: only that field changes, to what its conversion
// makes of the value.
struct ValueCase {
    const char* json;
    std::string field;  // as Shown renders it
};

std::vector<ValueCase> valuesFor(velmora::fields::Text) {
    return {{R"("abc")", Shown()(std::string("abc"))},
            {R"("a\u0000b")", Shown()(std::string("a\0b", 3))},
            {"12.5", Shown()(std::string())},
            {"true", Shown()(std::string())},
            {"null", Shown()(std::string())},
            {R"(["abc"])", Shown()(std::string())},
            {R"({"k":"abc"})", Shown()(std::string())}};
}

std::vector<ValueCase> valuesFor(velmora::fields::Number) {
    return {{"12.5", Shown()(12.5)},
            {"0.1", Shown()(static_cast<double>(0.1f))},
            {"1734567890123", Shown()(1734567890123.0)},
            {R"("12.5")", Shown()(0.0)},
            {"true", Shown()(Json(true).double_value())},
            {"null", Shown()(0.0)},
            {"[1]", Shown()(0.0)}};
}

std::vector<ValueCase> valuesFor(velmora::fields::Date) {
    return {{"1734567890123", Shown()(std::int64_t{1734567890123})},
            {"-3.7", Shown()(std::int64_t{-3})},
            {"1e19", Shown()(std::numeric_limits<std::int64_t>::min())},
            {R"("600")", Shown()(std::int64_t{0})},
            {"null", Shown()(std::int64_t{0})},
            {"{}", Shown()(std::int64_t{0})}};
}

std::vector<ValueCase> valuesFor(velmora::fields::Flag) {
    return {{R"("Y")", Shown()(true)}, {R"("y")", Shown()(false)}, {R"("Yes")", Shown()(false)},
            {"true", Shown()(false)},  {"1", Shown()(false)},      {"null", Shown()(false)}};
}

std::vector<ValueCase> valuesFor(velmora::fields::Base64Text) {
    return {{R"("YWJj")", Shown()(std::string("abc"))},
            {R"("AGEAYgA=")", Shown()(std::string("\0a\0b\0", 5))},
            {R"("YW Jj")", Shown()(std::string("a"))},
            {"42", Shown()(std::string())},
            {"null", Shown()(std::string())}};
}

template <typename Record>
void expectEachFieldReadsItsKey(const char* recordName) {
    SCOPED_TRACE(recordName);
    const Record blank(Json::nul_json);
    const std::vector<std::string> blankFields = fieldsOf(blank);
    std::size_t index = 0;
    velmora::visitFields(blank, [&](const char* key, const auto&, auto conversion) {
        for (const ValueCase& v : valuesFor(conversion)) {
            const std::string text = std::string("{\"") + key + "\":" + v.json + "}";
            SCOPED_TRACE(text);
            std::vector<std::string> expected = blankFields;
            expected[index] = std::string(key) + "=" + v.field;

            const Json tree = Json::parse(text);
            ASSERT_TRUE(tree.is_valid());
            EXPECT_EQ(fieldsOf(Record(tree)), expected);
            std::vector<Record> onePass;
            ASSERT_TRUE(velmora::recordsInOnePass("[" + text + "]", onePass));
            ASSERT_EQ(onePass.size(), 1u);
            EXPECT_EQ(fieldsOf(onePass[0]), expected);
        }
        ++index;
    });
    EXPECT_EQ(index, blankFields.size());
}

TEST(RecordFieldsTest, EachFieldReadsItsKeyWithItsConversion) {
    expectEachFieldReadsItsKey<ProductVo>("ProductVo");
    expectEachFieldReadsItsKey<OwnedProductVo>("OwnedProductVo");
    expectEachFieldReadsItsKey<ConsumeVo>("ConsumeVo");
}

TEST(RecordFieldsTest, EachPaymentFieldReadsItsKeyWithItsConversion) {
    const PurchaseVo blank(Json::nul_json);
    const std::vector<std::string> blankFields = fieldsOf(blank);
    std::size_t index = 0;
    velmora::visitFields(blank, [&](const char* key, const auto&, auto conversion) {
        for (const ValueCase& v : valuesFor(conversion)) {
            const std::string text = std::string("{\"") + key + "\":" + v.json + "}";
            SCOPED_TRACE(text);
            std::vector<std::string> expected = blankFields;
            expected[index] = std::string(key) + "=" + v.field;
            EXPECT_EQ(fieldsOf(velmora::purchaseFromTree(text)), expected);
            PurchaseVo onePass(Json::nul_json);
            ASSERT_TRUE(velmora::purchaseInOnePass(text, onePass));
            EXPECT_EQ(fieldsOf(onePass), expected);
        }
        ++index;
    });
}

// The builder's key comparison against memcmp: keys of every length up to
// 40 (past each word and half word), equal, and differing in any one byte
// (in its top bit or its lowest), with bytes around the key that differ too,
// which a comparison must not read as the key's.
TEST(KeyIndexTest, SameKeyIsMemcmpForEveryLengthAndEveryDifferingByte) {
    int mismatches = 0;
    for (std::size_t size = 0; size <= 40; ++size) {
        std::string row(size + 16, 'k');
        for (std::size_t i = 0; i < row.size(); ++i) {
            row[i] = static_cast<char>('a' + (i * 7) % 26);
        }
        const char* const rowKey = row.data() + 8;
        std::string copy = row;
        copy[7] = '#';
        copy[8 + size] = '#';
        const char* const key = copy.data() + 8;
        if (!velmora::fields::sameKey(rowKey, key, size) && ++mismatches < 5) {
            ADD_FAILURE() << "equal keys of " << size << " bytes read as different";
        }
        for (std::size_t at = 0; at < size; ++at) {
            for (const int flip : {0x80, 0x01}) {
                std::string other = copy;
                other[8 + at] = static_cast<char>(other[8 + at] ^ flip);
                const bool same = velmora::fields::sameKey(rowKey, other.data() + 8, size);
                if (same != (std::memcmp(rowKey, other.data() + 8, size) == 0) &&
                    ++mismatches < 5) {
                    ADD_FAILURE() << "keys of " << size << " bytes differing at " << at
                                  << " read as the same";
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
