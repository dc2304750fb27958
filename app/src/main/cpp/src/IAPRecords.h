#pragma once

// Typed records built from the store's JSON answers, one type per kind of
// answer. Each record is a plain value: public fields named after their JSON
// keys (see IAPRecordKeys.h), one constructor from a JSON item, and the
// implicit member-wise copy, move and destructor. No virtual operations, so a
// derived record must not be destroyed through a BaseVo pointer.
//
// Construction never fails on content: a missing key, a value of another JSON
// type or an item that is not an object leaves a field empty, 0 or false.
// Only running out of memory ends a construction, with the standard
// allocation exception.
//
// Ownership and threads: a record owns its texts and shares nothing, so any
// thread may build, copy or read its own records. The records handed to an
// IAPListener call belong to the library's answer handler and are valid only
// until that call returns; a listener that keeps one keeps a copy.
//
// The millisecond dates are std::int64_t on every target (see
// IAPRecordDates.h for their conversion).

#include <cstdint>
#include <string>

#include "json98.h"

namespace velmora {

// The item data every item record shares: identity, display texts, price and
// whether the item is consumable.
struct BaseVo {
    explicit BaseVo(const json98::Json& json);

    std::string mItemId;
    std::string mItemName;
    double mItemPrice;
    std::string mItemPriceString;
    std::string mCurrencyUnit;
    std::string mCurrencyCode;
    std::string mItemDesc;
    std::string mType;
    bool mConsumableYN;  // true exactly when the store sent "Y"
};

// An item offered for sale, one per element of a product-details answer.
struct ProductVo : BaseVo {
    explicit ProductVo(const json98::Json& json);

    std::string mSubscriptionDurationUnit;
    std::string mSubscriptionDurationMultiplier;  // the store's text, not a number
    std::string mItemImageUrl;
    std::string mItemDownloadUrl;
    std::string mReserved1;
    std::string mReserved2;
    std::string mFreeTrialPeriod;
};

// An item the user owns, one per element of an owned-items answer.
struct OwnedProductVo : BaseVo {
    explicit OwnedProductVo(const json98::Json& json);

    std::string mPaymentId;
    std::string mPurchaseId;
    std::int64_t mPurchaseDate;         // the JSON number truncated toward zero
    std::string mPassThroughParam;      // decoded from Base64: the game's own bytes
    std::int64_t mSubscriptionEndDate;  // the JSON number truncated toward zero
};

// The outcome of one payment, built from the payment answer's top-level value.
struct PurchaseVo : BaseVo {
    explicit PurchaseVo(const json98::Json& json);

    std::string mPaymentId;
    std::string mPurchaseId;
    std::int64_t mPurchaseDate;     // the JSON number truncated toward zero
    std::string mVerifyUrl;         // handed to the game unchecked
    std::string mPassThroughParam;  // decoded from Base64: the game's own bytes
    std::string mItemImageUrl;
    std::string mItemDownloadUrl;
    std::string mReserved1;
    std::string mReserved2;
};

// The outcome of consuming one purchase, one per element of a consume answer.
struct ConsumeVo {
    explicit ConsumeVo(const json98::Json& json);

    std::string mPurchaseId;
    std::string mStatusString;
    std::string mStatusCode;  // the store's text, not a number
};

}  // namespace velmora
