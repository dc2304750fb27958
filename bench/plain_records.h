#pragma once

// The peers' records and what fills them: the same fields as the library's
// records, filled the same way (the flag from "Y", dates truncated toward
// zero, the pass-through decoded), and the checks that a peer built exactly
// the library's records.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "IAPRecords.h"
#include "base64.h"

namespace velmora_bench {

// The peers' records: the same fields as the library's, filled the same way
// (the flag from "Y", integers truncated, the pass-through decoded).
struct PlainBase {
    std::string mItemId, mItemName;
    double mItemPrice = 0.0;
    std::string mItemPriceString, mCurrencyUnit, mCurrencyCode, mItemDesc, mType;
    bool mConsumableYN = false;
};

struct PlainProduct : PlainBase {
    std::string mSubscriptionDurationUnit, mSubscriptionDurationMultiplier, mItemImageUrl,
        mItemDownloadUrl, mReserved1, mReserved2, mFreeTrialPeriod;
};

struct PlainOwned : PlainBase {
    std::string mPaymentId, mPurchaseId;
    std::int64_t mPurchaseDate = 0;
    std::string mPassThroughParam;
    std::int64_t mSubscriptionEndDate = 0;
};

struct PlainPurchase : PlainBase {
    std::string mPaymentId, mPurchaseId;
    std::int64_t mPurchaseDate = 0;
    std::string mVerifyUrl, mPassThroughParam, mItemImageUrl, mItemDownloadUrl, mReserved1,
        mReserved2;
};

struct PlainConsume {
    std::string mPurchaseId, mStatusString, mStatusCode;
};

inline double textBlocks(const std::string& text, std::size_t inlineCapacity) {
    return text.size() > inlineCapacity ? 1 : 0;
}

template <typename Other>
inline double textBlocks(const Other&, std::size_t) {
    return 0;
}

// Toward zero at 64 bits; NaN and out of range give the smallest value.
inline std::int64_t truncated(double d) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0
               ? static_cast<std::int64_t>(d)
               : std::numeric_limits<std::int64_t>::min();
}

// Field readers over one object of a peer's DOM: Reader::text / number.
template <typename Reader, typename Item>
void fillBase(PlainBase& r, const Item& item) {
    r.mItemId = Reader::text(item, "mItemId");
    r.mItemName = Reader::text(item, "mItemName");
    r.mItemPrice = Reader::number(item, "mItemPrice");
    r.mItemPriceString = Reader::text(item, "mItemPriceString");
    r.mCurrencyUnit = Reader::text(item, "mCurrencyUnit");
    r.mCurrencyCode = Reader::text(item, "mCurrencyCode");
    r.mItemDesc = Reader::text(item, "mItemDesc");
    r.mType = Reader::text(item, "mType");
    r.mConsumableYN = Reader::text(item, "mConsumableYN") == "Y";
}

template <typename Reader, typename Item>
void fill(PlainProduct& r, const Item& item) {
    fillBase<Reader>(r, item);
    r.mSubscriptionDurationUnit = Reader::text(item, "mSubscriptionDurationUnit");
    r.mSubscriptionDurationMultiplier = Reader::text(item, "mSubscriptionDurationMultiplier");
    r.mItemImageUrl = Reader::text(item, "mItemImageUrl");
    r.mItemDownloadUrl = Reader::text(item, "mItemDownloadUrl");
    r.mReserved1 = Reader::text(item, "mReserved1");
    r.mReserved2 = Reader::text(item, "mReserved2");
    r.mFreeTrialPeriod = Reader::text(item, "mFreeTrialPeriod");
}

template <typename Reader, typename Item>
void fill(PlainOwned& r, const Item& item) {
    fillBase<Reader>(r, item);
    r.mPaymentId = Reader::text(item, "mPaymentId");
    r.mPurchaseId = Reader::text(item, "mPurchaseId");
    r.mPurchaseDate = truncated(Reader::number(item, "mPurchaseDate"));
    r.mPassThroughParam = base64_decode(Reader::text(item, "mPassThroughParam"));
    r.mSubscriptionEndDate = truncated(Reader::number(item, "mSubscriptionEndDate"));
}

template <typename Reader, typename Item>
void fill(PlainPurchase& r, const Item& item) {
    fillBase<Reader>(r, item);
    r.mPaymentId = Reader::text(item, "mPaymentId");
    r.mPurchaseId = Reader::text(item, "mPurchaseId");
    r.mPurchaseDate = truncated(Reader::number(item, "mPurchaseDate"));
    r.mVerifyUrl = Reader::text(item, "mVerifyUrl");
    r.mPassThroughParam = base64_decode(Reader::text(item, "mPassThroughParam"));
    r.mItemImageUrl = Reader::text(item, "mItemImageUrl");
    r.mItemDownloadUrl = Reader::text(item, "mItemDownloadUrl");
    r.mReserved1 = Reader::text(item, "mReserved1");
    r.mReserved2 = Reader::text(item, "mReserved2");
}

template <typename Reader, typename Item>
void fill(PlainConsume& r, const Item& item) {
    r.mPurchaseId = Reader::text(item, "mPurchaseId");
    r.mStatusString = Reader::text(item, "mStatusString");
    r.mStatusCode = Reader::text(item, "mStatusCode");
}

// The streaming peers meet each key before its value: a row per key says how
// the value lands in the field, read as the field's type (a date as an
// integer where the reader gives one). They search the rows from the row
// after the last one found, so keys in the usual order cost one comparison.
template <typename R>
struct KeyRow {
    std::string_view key;
    void (*text)(R&, std::string_view);  // null: the field takes a number
    void (*number)(R&, double);
    void (*integer)(R&, std::int64_t);  // null: the field takes a double
};

#define PEER_TEXT(R, m)                                                                        \
    KeyRow<R> {                                                                                \
        #m, [](R& r, std::string_view v) { r.m.assign(v.data(), v.size()); }, nullptr, nullptr \
    }
#define PEER_FLAG(R, m)                                                        \
    KeyRow<R> {                                                                \
        #m, [](R& r, std::string_view v) { r.m = v == "Y"; }, nullptr, nullptr \
    }
#define PEER_BASE64(R, m)                                                                       \
    KeyRow<R> {                                                                                 \
        #m, [](R& r, std::string_view v) { r.m = base64_decode(v.data(), v.size()); }, nullptr, \
            nullptr                                                                             \
    }
#define PEER_NUMBER(R, m)                                     \
    KeyRow<R> {                                               \
        #m, nullptr, [](R& r, double d) { r.m = d; }, nullptr \
    }
#define PEER_DATE(R, m)                                          \
    KeyRow<R> {                                                  \
        #m, nullptr, [](R& r, double d) { r.m = truncated(d); }, \
            [](R& r, std::int64_t i) { r.m = i; }                \
    }
#define PEER_BASE_ROWS(R)                                                                         \
    PEER_TEXT(R, mItemId), PEER_TEXT(R, mItemName), PEER_NUMBER(R, mItemPrice),                   \
        PEER_TEXT(R, mItemPriceString), PEER_TEXT(R, mCurrencyUnit), PEER_TEXT(R, mCurrencyCode), \
        PEER_TEXT(R, mItemDesc), PEER_TEXT(R, mType), PEER_FLAG(R, mConsumableYN)

template <typename R>
inline const std::vector<KeyRow<R>>& keyRows();

template <>
inline const std::vector<KeyRow<PlainProduct>>& keyRows() {
    static const std::vector<KeyRow<PlainProduct>> rows{
        PEER_BASE_ROWS(PlainProduct),
        PEER_TEXT(PlainProduct, mSubscriptionDurationUnit),
        PEER_TEXT(PlainProduct, mSubscriptionDurationMultiplier),
        PEER_TEXT(PlainProduct, mItemImageUrl),
        PEER_TEXT(PlainProduct, mItemDownloadUrl),
        PEER_TEXT(PlainProduct, mReserved1),
        PEER_TEXT(PlainProduct, mReserved2),
        PEER_TEXT(PlainProduct, mFreeTrialPeriod)};
    return rows;
}

template <>
inline const std::vector<KeyRow<PlainOwned>>& keyRows() {
    static const std::vector<KeyRow<PlainOwned>> rows{PEER_BASE_ROWS(PlainOwned),
                                                      PEER_TEXT(PlainOwned, mPaymentId),
                                                      PEER_TEXT(PlainOwned, mPurchaseId),
                                                      PEER_DATE(PlainOwned, mPurchaseDate),
                                                      PEER_BASE64(PlainOwned, mPassThroughParam),
                                                      PEER_DATE(PlainOwned, mSubscriptionEndDate)};
    return rows;
}

template <>
inline const std::vector<KeyRow<PlainPurchase>>& keyRows() {
    static const std::vector<KeyRow<PlainPurchase>> rows{
        PEER_BASE_ROWS(PlainPurchase),           PEER_TEXT(PlainPurchase, mPaymentId),
        PEER_TEXT(PlainPurchase, mPurchaseId),   PEER_DATE(PlainPurchase, mPurchaseDate),
        PEER_TEXT(PlainPurchase, mVerifyUrl),    PEER_BASE64(PlainPurchase, mPassThroughParam),
        PEER_TEXT(PlainPurchase, mItemImageUrl), PEER_TEXT(PlainPurchase, mItemDownloadUrl),
        PEER_TEXT(PlainPurchase, mReserved1),    PEER_TEXT(PlainPurchase, mReserved2)};
    return rows;
}

template <>
inline const std::vector<KeyRow<PlainConsume>>& keyRows() {
    static const std::vector<KeyRow<PlainConsume>> rows{PEER_TEXT(PlainConsume, mPurchaseId),
                                                        PEER_TEXT(PlainConsume, mStatusString),
                                                        PEER_TEXT(PlainConsume, mStatusCode)};
    return rows;
}

template <typename R>
const KeyRow<R>* findRow(std::string_view key, std::size_t& hint) {
    const std::vector<KeyRow<R>>& rows = keyRows<R>();
    const std::size_t size = rows.size();
    std::size_t i = hint < size ? hint : 0;
    for (std::size_t n = 0; n < size; ++n) {
        if (rows[i].key == key) {
            hint = i + 1;
            return &rows[i];
        }
        if (++i == size) {
            i = 0;
        }
    }
    return nullptr;
}

// The peers must build what the library builds, or the race is not fair.
// Prices compare at float precision: json98 reads fractions as floats.
inline bool sameBase(const velmora::BaseVo& a, const PlainBase& b) {
    return std::tie(a.mItemId, a.mItemName, a.mItemPriceString, a.mCurrencyUnit, a.mCurrencyCode,
                    a.mItemDesc, a.mType, a.mConsumableYN) ==
               std::tie(b.mItemId, b.mItemName, b.mItemPriceString, b.mCurrencyUnit,
                        b.mCurrencyCode, b.mItemDesc, b.mType, b.mConsumableYN) &&
           static_cast<float>(a.mItemPrice) == static_cast<float>(b.mItemPrice);
}

inline bool same(const velmora::ProductVo& a, const PlainProduct& b) {
    return sameBase(a, b) &&
           std::tie(a.mSubscriptionDurationUnit, a.mSubscriptionDurationMultiplier, a.mItemImageUrl,
                    a.mItemDownloadUrl, a.mReserved1, a.mReserved2, a.mFreeTrialPeriod) ==
               std::tie(b.mSubscriptionDurationUnit, b.mSubscriptionDurationMultiplier,
                        b.mItemImageUrl, b.mItemDownloadUrl, b.mReserved1, b.mReserved2,
                        b.mFreeTrialPeriod);
}

inline bool same(const velmora::OwnedProductVo& a, const PlainOwned& b) {
    return sameBase(a, b) &&
           std::tie(a.mPaymentId, a.mPurchaseId, a.mPassThroughParam) ==
               std::tie(b.mPaymentId, b.mPurchaseId, b.mPassThroughParam) &&
           a.mPurchaseDate == b.mPurchaseDate && a.mSubscriptionEndDate == b.mSubscriptionEndDate;
}

inline bool same(const velmora::PurchaseVo& a, const PlainPurchase& b) {
    return sameBase(a, b) &&
           std::tie(a.mPaymentId, a.mPurchaseId, a.mVerifyUrl, a.mPassThroughParam, a.mItemImageUrl,
                    a.mItemDownloadUrl, a.mReserved1, a.mReserved2) ==
               std::tie(b.mPaymentId, b.mPurchaseId, b.mVerifyUrl, b.mPassThroughParam,
                        b.mItemImageUrl, b.mItemDownloadUrl, b.mReserved1, b.mReserved2) &&
           a.mPurchaseDate == b.mPurchaseDate;
}

template <typename Ours, typename Theirs>
inline bool sameLists(const std::vector<Ours>& ours, const std::vector<Theirs>& theirs) {
    if (ours.size() != theirs.size() || ours.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (!same(ours[i], theirs[i])) {
            return false;
        }
    }
    return true;
}

inline bool same(const velmora::ConsumeVo& a, const PlainConsume& b) {
    return std::tie(a.mPurchaseId, a.mStatusString, a.mStatusCode) ==
           std::tie(b.mPurchaseId, b.mStatusString, b.mStatusCode);
}

}  // namespace velmora_bench
