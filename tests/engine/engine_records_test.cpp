// The store records in the engine's form: the same keys and conversions as on
// Android, with text fields converted from UTF-8 to FString up to their first
// zero byte, the pass-through parameter after its Base64 decoding.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "VelmoraIAPRecords.h"
#include "base64.h"
#include "json98.h"

namespace {

using json98::Json;
using Object = std::map<std::string, Json>;
using Text = std::basic_string<TCHAR>;
using velmora::BaseVo;
using velmora::ConsumeVo;
using velmora::OwnedProductVo;
using velmora::ProductVo;
using velmora::PurchaseVo;

// Appended to every key's text: two-, three- and four-byte UTF-8.
const std::string kSuffixUtf8 = " \xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80";
// The same characters as the UTF-8 suffix. The last one takes two units where TCHAR has 16 bits
// and one where it has 32, and the compiler picks the right form for the literal.
const Text kSuffix = TEXT(" \u00e9\u20ac\U0001F600");

// Turns each byte into one TCHAR, which is right for ASCII such as the key names; a multi-byte
// character would come out as several wrong ones.
Text widen(const std::string& ascii) {
    return Text(ascii.begin(), ascii.end());
}

// Reads the field as a zero-terminated string, so that it compares by content and a failure can
// show both texts.
Text text(const FString& field) {
    return Text(*field);
}

std::string base64(const std::string& bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned int>(bytes.size()));
}

// Pairs a JSON key with the member that must receive it, so that one check can walk the fields of
// any record type.
template <typename Record>
using TextFields = std::vector<std::pair<const char*, FString Record::*>>;

// A record's text fields, from its field list: a field added to the list is
// in the table below by itself.
template <typename Record, typename Member, typename Conversion>
void addIfText(TextFields<Record>&, const char*, Member, Conversion) {}

template <typename Record, typename Member>
void addIfText(TextFields<Record>& fields, const char* key, Member member, velmora::fields::Text) {
    fields.emplace_back(key, static_cast<FString Record::*>(member));
}

#define VELMORA_TEST_TEXT_FIELD(name, conversion) \
    addIfText<Record>(fields, #name, &Record::name, velmora::fields::conversion());
#define VELMORA_TEST_TEXT_FIELDS(Record, LIST) \
    [] {                                       \
        TextFields<Record> fields;             \
        LIST(VELMORA_TEST_TEXT_FIELD)          \
        return fields;                         \
    }()

// Every text key holds its own name and the suffix; the pass-through parameter
// holds that in Base64.
template <typename Record>
void expectEachTextFieldReadsItsKey(TextFields<Record> fields, bool withPassThrough) {
    Object object;
    for (const auto& field : fields) {
        // Every key gets a different text, so a field filled from the wrong key fails: mItemId
        // must hold its own name plus the suffix, not that of mItemName.
        object[field.first] = Json(field.first + kSuffixUtf8);
    }
    if (withPassThrough) {
        // Kept out of the field list because this value is stored encoded while the loop below
        // expects plain text; the callers check the decoded field on their own.
        object["mPassThroughParam"] = Json(base64("mPassThroughParam" + kSuffixUtf8));
    }
    // The braces matter: with parentheses this line would declare a function that takes a Json
    // named object.
    const Record record{Json(object)};
    for (const auto& field : fields) {
        SCOPED_TRACE(field.first);
        EXPECT_EQ(text(record.*field.second), widen(field.first) + kSuffix);
    }
}

TEST(EngineRecordsTest, EachTextFieldReadsItsKeyAndConvertsItFromUtf8) {
    {
        SCOPED_TRACE("BaseVo");
        using Record = BaseVo;
        expectEachTextFieldReadsItsKey(VELMORA_TEST_TEXT_FIELDS(BaseVo, VELMORA_BASEVO_ALL_FIELDS),
                                       false);
    }
    {
        SCOPED_TRACE("ProductVo");
        using Record = ProductVo;
        expectEachTextFieldReadsItsKey(
            VELMORA_TEST_TEXT_FIELDS(ProductVo, VELMORA_PRODUCTVO_ALL_FIELDS), false);
    }
    {
        SCOPED_TRACE("OwnedProductVo");
        using Record = OwnedProductVo;
        expectEachTextFieldReadsItsKey(
            VELMORA_TEST_TEXT_FIELDS(OwnedProductVo, VELMORA_OWNEDPRODUCTVO_ALL_FIELDS), true);
        const OwnedProductVo owned{
            Json(Object{{"mPassThroughParam", Json(base64("param" + kSuffixUtf8))}})};
        EXPECT_EQ(text(owned.mPassThroughParam), TEXT("param") + kSuffix);
    }
    {
        SCOPED_TRACE("PurchaseVo");
        using Record = PurchaseVo;
        expectEachTextFieldReadsItsKey(
            VELMORA_TEST_TEXT_FIELDS(PurchaseVo, VELMORA_PURCHASEVO_ALL_FIELDS), true);
        const PurchaseVo purchase{
            Json(Object{{"mPassThroughParam", Json(base64("param" + kSuffixUtf8))}})};
        EXPECT_EQ(text(purchase.mPassThroughParam), TEXT("param") + kSuffix);
    }
    {
        SCOPED_TRACE("ConsumeVo");
        using Record = ConsumeVo;
        expectEachTextFieldReadsItsKey(
            VELMORA_TEST_TEXT_FIELDS(ConsumeVo, VELMORA_CONSUMEVO_ALL_FIELDS), false);
    }
}

TEST(EngineRecordsTest, TextFieldEndsAtItsFirstZeroByte) {
    // The explicit lengths 5 and 2 carry the zero byte into the string; without them the literal
    // would end there and the conversion would have nothing to cut. The second value starts with
    // the zero byte, so its field must be empty.
    const Object object{{"mItemId", Json(std::string("ab\0cd", 5))},
                        {"mStatusCode", Json(std::string("\0x", 2))}};
    EXPECT_EQ(text(ProductVo(Json(object)).mItemId), TEXT("ab"));
    EXPECT_EQ(text(ConsumeVo(Json(object)).mStatusCode), TEXT(""));
}

struct PassThroughCase {
    const char* base64;  // null: the key is absent
    const TCHAR* decoded;
};

class PassThroughTest : public ::testing::TestWithParam<PassThroughCase> {};

TEST_P(PassThroughTest, IsDecodedThenConvertedUpToTheFirstZeroByte) {
    Object object;
    // Keeps an absent key apart from an empty value; the table has a row for each, and both must
    // give empty text.
    if (GetParam().base64 != nullptr) {
        object["mPassThroughParam"] = Json(std::string(GetParam().base64));
    }
    // The two record types carry this parameter, and each row must give the same text in both.
    EXPECT_EQ(text(OwnedProductVo(Json(object)).mPassThroughParam), GetParam().decoded);
    EXPECT_EQ(text(PurchaseVo(Json(object)).mPassThroughParam), GetParam().decoded);
}

// Padding is optional, as YWJjZA== and YWJjZA both give abcd. With a blank after two characters,
// 12 bits have been read, enough for one whole byte, hence the single a. In the rows with a zero
// byte the decoding runs on and the conversion to text does the cutting.
INSTANTIATE_TEST_SUITE_P(
    DecodedBytes, PassThroughTest,
    ::testing::Values(PassThroughCase{"YWJj", TEXT("abc")},
                      PassThroughCase{"YWJjZA==", TEXT("abcd")},
                      PassThroughCase{"YWJjZA", TEXT("abcd")},
                      PassThroughCase{"YW Jj", TEXT("a")},      // decoding stops at the blank
                      PassThroughCase{"YQBi", TEXT("a")},       // "a\0b"
                      PassThroughCase{"AGFi", TEXT("")},        // "\0ab"
                      PassThroughCase{"w6k=", TEXT("\u00e9")},  // two UTF-8 bytes
                      PassThroughCase{"8J+YgA==", TEXT("\U0001F600")},  // four UTF-8 bytes
                      PassThroughCase{"", TEXT("")}, PassThroughCase{nullptr, TEXT("")}));

TEST(EngineRecordsTest, NumberIntegerAndFlagFieldsConvertAsOnAndroid) {
    // Dates lose their fraction toward zero: 12.9 gives 12 and -3.7 gives -3, where rounding down
    // would give -4. The price stays a double.
    const Object object{{"mItemPrice", Json(0.99)},
                        {"mPurchaseDate", Json(12.9)},
                        {"mSubscriptionEndDate", Json(-3.7)},
                        {"mConsumableYN", Json(std::string("Y"))}};
    const OwnedProductVo owned{Json(object)};
    EXPECT_DOUBLE_EQ(owned.mItemPrice, 0.99);
    EXPECT_EQ(owned.mPurchaseDate, 12);
    EXPECT_EQ(owned.mSubscriptionEndDate, -3);
    EXPECT_TRUE(owned.mConsumableYN);
    const PurchaseVo purchase{Json(object)};
    EXPECT_EQ(purchase.mPurchaseDate, 12);
    EXPECT_TRUE(purchase.mConsumableYN);

    // Dates keep 64 bits, also where long has 32 (Windows).
    const std::int64_t min64 = std::numeric_limits<std::int64_t>::min();
    // The first two values need more than 32 bits. 9223372036854775808.0 is 2^63, one above the
    // largest 64-bit integer, and like NaN it has no defined result in a plain C++ cast, so the
    // records must settle on one: the smallest 64-bit value.
    const std::pair<Json, std::int64_t> dates[] = {
        {Json::parse("1797854393638"), 1797854393638LL},
        {Json(-3e10), -30000000000LL},
        {Json(9223372036854775808.0), min64},
        {Json(std::numeric_limits<double>::quiet_NaN()), min64}};
    // The same value goes into both date keys, so one item checks both fields of OwnedProductVo
    // and the one read from PurchaseVo.
    for (const auto& date : dates) {
        SCOPED_TRACE(date.first.dump());
        const Json item(
            Object{{"mPurchaseDate", date.first}, {"mSubscriptionEndDate", date.first}});
        EXPECT_EQ(OwnedProductVo(item).mPurchaseDate, date.second);
        EXPECT_EQ(OwnedProductVo(item).mSubscriptionEndDate, date.second);
        EXPECT_EQ(PurchaseVo(item).mPurchaseDate, date.second);
    }

    // The flag is true for the exact string "Y" and for none of these: lower case, another letter,
    // a longer word that starts with Y, the empty string, or a JSON true.
    for (const Json& flag : {Json(std::string("y")), Json(std::string("N")),
                             Json(std::string("Yes")), Json(std::string("")), Json(true)}) {
        SCOPED_TRACE(flag.dump());
        EXPECT_FALSE(BaseVo(Json(Object{{"mConsumableYN", flag}})).mConsumableYN);
    }
}

TEST(EngineRecordsTest, MissingKeysAndNonObjectItemsGiveEmptyZeroAndFalse) {
    // Besides an empty object, these are a number, a string that equals a key name, and an array
    // whose element has the key. None may count as a match, so keys are looked up in the item
    // itself and not inside its elements.
    const Json items[] = {Json(Object{}), Json(3.0), Json(std::string("mItemId")),
                          Json(std::vector<Json>{Json(Object{{"mItemId", Json(1.0)}})})};
    for (const Json& item : items) {
        SCOPED_TRACE(item.dump());
        // Building a record from an item that is not an object must neither fail nor leave a
        // number or flag unset.
        const PurchaseVo purchase{item};
        EXPECT_TRUE(purchase.mItemId.IsEmpty());
        EXPECT_TRUE(purchase.mVerifyUrl.IsEmpty());
        EXPECT_TRUE(purchase.mPassThroughParam.IsEmpty());
        EXPECT_EQ(purchase.mItemPrice, 0.0);
        EXPECT_EQ(purchase.mPurchaseDate, 0);
        EXPECT_FALSE(purchase.mConsumableYN);
        const ConsumeVo consume{item};
        EXPECT_TRUE(consume.mStatusCode.IsEmpty());
    }
}

}  // namespace
