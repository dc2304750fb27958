#pragma once

// The store records in the engine's form: the same records, fields, keys and
// conversions as in the Android library, with every text field an FString.
// A text field holds the key's UTF-8 string value up to its first zero byte,
// converted to TCHARs; mPassThroughParam is Base64-decoded first and then
// converted the same way, so it too ends at a zero byte. The millisecond
// dates are std::int64_t on every target, Windows included.
//
// Each record is a plain value: public fields named after their JSON keys, one
// constructor from a JSON item, and member-wise copy, move and destructor.
// Construction never fails on content: a missing key, a value of another JSON
// type or an item that is not an object leaves a field empty, 0 or false.
// Records share nothing, so any thread may build, copy or read its own.

#include <cstdint>

#include "CoreMinimal.h"

namespace json98 {
class Json;
}

namespace velmora {

// The item data every item record shares.
struct VELMORAIAP_API BaseVo {
    explicit BaseVo(const json98::Json& json);

    FString mItemId;
    FString mItemName;
    double mItemPrice;
    FString mItemPriceString;
    FString mCurrencyUnit;
    FString mCurrencyCode;
    FString mItemDesc;
    FString mType;
    bool mConsumableYN;  // true exactly when the store sent "Y"
};

// An item offered for sale.
struct VELMORAIAP_API ProductVo : BaseVo {
    explicit ProductVo(const json98::Json& json);

    FString mSubscriptionDurationUnit;
    FString mSubscriptionDurationMultiplier;  // the store's text, not a number
    FString mItemImageUrl;
    FString mItemDownloadUrl;
    FString mReserved1;
    FString mReserved2;
    FString mFreeTrialPeriod;
};

// An item the user owns.
struct VELMORAIAP_API OwnedProductVo : BaseVo {
    explicit OwnedProductVo(const json98::Json& json);

    FString mPaymentId;
    FString mPurchaseId;
    std::int64_t mPurchaseDate;         // the JSON number truncated toward zero
    FString mPassThroughParam;          // decoded from Base64, up to its first zero byte
    std::int64_t mSubscriptionEndDate;  // the JSON number truncated toward zero
};

// The outcome of one payment.
struct VELMORAIAP_API PurchaseVo : BaseVo {
    explicit PurchaseVo(const json98::Json& json);

    FString mPaymentId;
    FString mPurchaseId;
    std::int64_t mPurchaseDate;  // the JSON number truncated toward zero
    FString mVerifyUrl;          // handed to the game unchecked
    FString mPassThroughParam;   // decoded from Base64, up to its first zero byte
    FString mItemImageUrl;
    FString mItemDownloadUrl;
    FString mReserved1;
    FString mReserved2;
};

// The outcome of consuming one purchase.
struct VELMORAIAP_API ConsumeVo {
    explicit ConsumeVo(const json98::Json& json);

    FString mPurchaseId;
    FString mStatusString;
    FString mStatusCode;  // the store's text, not a number
};

}  // namespace velmora
