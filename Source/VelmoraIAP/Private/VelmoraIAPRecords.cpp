#include "VelmoraIAPRecords.h"

#include <string>

#include "IAPRecordDates.h"
#include "IAPRecordKeys.h"
#include "base64.h"
#include "json98.h"

namespace velmora {

namespace {

// The engine's UTF-8 conversion of a C string: it ends at the first zero byte.
FString fromUtf8(const std::string& bytes) {
    return FString(UTF8_TO_TCHAR(bytes.c_str()));
}

FString text(const json98::Json& json, const char* key) {
    return fromUtf8(json[key].string_value());
}

// Byte for byte: "y", "Yes" or a JSON true (whose text is empty) are not "Y".
bool consumable(const json98::Json& json) {
    return json[keys::mConsumableYN].string_value() == "Y";
}

FString passThrough(const json98::Json& json) {
    return fromUtf8(base64_decode(json[keys::mPassThroughParam].string_value()));
}

}  // namespace

BaseVo::BaseVo(const json98::Json& json)
    : mItemId(text(json, keys::mItemId)),
      mItemName(text(json, keys::mItemName)),
      mItemPrice(json[keys::mItemPrice].double_value()),
      mItemPriceString(text(json, keys::mItemPriceString)),
      mCurrencyUnit(text(json, keys::mCurrencyUnit)),
      mCurrencyCode(text(json, keys::mCurrencyCode)),
      mItemDesc(text(json, keys::mItemDesc)),
      mType(text(json, keys::mType)),
      mConsumableYN(consumable(json)) {}

ProductVo::ProductVo(const json98::Json& json)
    : BaseVo(json),
      mSubscriptionDurationUnit(text(json, keys::mSubscriptionDurationUnit)),
      mSubscriptionDurationMultiplier(text(json, keys::mSubscriptionDurationMultiplier)),
      mItemImageUrl(text(json, keys::mItemImageUrl)),
      mItemDownloadUrl(text(json, keys::mItemDownloadUrl)),
      mReserved1(text(json, keys::mReserved1)),
      mReserved2(text(json, keys::mReserved2)),
      mFreeTrialPeriod(text(json, keys::mFreeTrialPeriod)) {}

OwnedProductVo::OwnedProductVo(const json98::Json& json)
    : BaseVo(json),
      mPaymentId(text(json, keys::mPaymentId)),
      mPurchaseId(text(json, keys::mPurchaseId)),
      mPurchaseDate(recordDate(json[keys::mPurchaseDate])),
      mPassThroughParam(passThrough(json)),
      mSubscriptionEndDate(recordDate(json[keys::mSubscriptionEndDate])) {}

PurchaseVo::PurchaseVo(const json98::Json& json)
    : BaseVo(json),
      mPaymentId(text(json, keys::mPaymentId)),
      mPurchaseId(text(json, keys::mPurchaseId)),
      mPurchaseDate(recordDate(json[keys::mPurchaseDate])),
      mVerifyUrl(text(json, keys::mVerifyUrl)),
      mPassThroughParam(passThrough(json)),
      mItemImageUrl(text(json, keys::mItemImageUrl)),
      mItemDownloadUrl(text(json, keys::mItemDownloadUrl)),
      mReserved1(text(json, keys::mReserved1)),
      mReserved2(text(json, keys::mReserved2)) {}

ConsumeVo::ConsumeVo(const json98::Json& json)
    : mPurchaseId(text(json, keys::mPurchaseId)),
      mStatusString(text(json, keys::mStatusString)),
      mStatusCode(text(json, keys::mStatusCode)) {}

}  // namespace velmora
