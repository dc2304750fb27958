#include "IAPRecords.h"

#include "IAPRecordDates.h"
#include "IAPRecordKeys.h"
#include "base64.h"

namespace velmora {

namespace {

// The keys as the strings that Json::operator[] takes, made once at load
// rather than for every field of every record: most are longer than a short
// string holds inline, so each lookup would otherwise allocate. They are never
// destroyed: the store's Java threads may deliver answers while the process
// runs its static destructors.
const std::string& lasting(const char* key) {
    return *new std::string(key);
}

namespace keyStrings {
const std::string& mConsumableYN = lasting(keys::mConsumableYN);
const std::string& mPassThroughParam = lasting(keys::mPassThroughParam);
const std::string& mItemId = lasting(keys::mItemId);
const std::string& mItemName = lasting(keys::mItemName);
const std::string& mItemPrice = lasting(keys::mItemPrice);
const std::string& mItemPriceString = lasting(keys::mItemPriceString);
const std::string& mCurrencyUnit = lasting(keys::mCurrencyUnit);
const std::string& mCurrencyCode = lasting(keys::mCurrencyCode);
const std::string& mItemDesc = lasting(keys::mItemDesc);
const std::string& mType = lasting(keys::mType);
const std::string& mSubscriptionDurationUnit = lasting(keys::mSubscriptionDurationUnit);
const std::string& mSubscriptionDurationMultiplier = lasting(keys::mSubscriptionDurationMultiplier);
const std::string& mItemImageUrl = lasting(keys::mItemImageUrl);
const std::string& mItemDownloadUrl = lasting(keys::mItemDownloadUrl);
const std::string& mReserved1 = lasting(keys::mReserved1);
const std::string& mReserved2 = lasting(keys::mReserved2);
const std::string& mFreeTrialPeriod = lasting(keys::mFreeTrialPeriod);
const std::string& mPaymentId = lasting(keys::mPaymentId);
const std::string& mPurchaseId = lasting(keys::mPurchaseId);
const std::string& mPurchaseDate = lasting(keys::mPurchaseDate);
const std::string& mSubscriptionEndDate = lasting(keys::mSubscriptionEndDate);
const std::string& mVerifyUrl = lasting(keys::mVerifyUrl);
const std::string& mStatusString = lasting(keys::mStatusString);
const std::string& mStatusCode = lasting(keys::mStatusCode);
}  // namespace keyStrings

const std::string& text(const json98::Json& json, const std::string& key) {
    return json[key].string_value();
}

// Byte for byte: "y", "Yes" or a JSON true (whose text is empty) are not "Y".
bool consumable(const json98::Json& json) {
    return text(json, keyStrings::mConsumableYN) == "Y";
}

std::string passThrough(const json98::Json& json) {
    return base64_decode(text(json, keyStrings::mPassThroughParam));
}

}  // namespace

BaseVo::BaseVo(const json98::Json& json)
    : mItemId(text(json, keyStrings::mItemId)),
      mItemName(text(json, keyStrings::mItemName)),
      mItemPrice(json[keyStrings::mItemPrice].double_value()),
      mItemPriceString(text(json, keyStrings::mItemPriceString)),
      mCurrencyUnit(text(json, keyStrings::mCurrencyUnit)),
      mCurrencyCode(text(json, keyStrings::mCurrencyCode)),
      mItemDesc(text(json, keyStrings::mItemDesc)),
      mType(text(json, keyStrings::mType)),
      mConsumableYN(consumable(json)) {}

ProductVo::ProductVo(const json98::Json& json)
    : BaseVo(json),
      mSubscriptionDurationUnit(text(json, keyStrings::mSubscriptionDurationUnit)),
      mSubscriptionDurationMultiplier(text(json, keyStrings::mSubscriptionDurationMultiplier)),
      mItemImageUrl(text(json, keyStrings::mItemImageUrl)),
      mItemDownloadUrl(text(json, keyStrings::mItemDownloadUrl)),
      mReserved1(text(json, keyStrings::mReserved1)),
      mReserved2(text(json, keyStrings::mReserved2)),
      mFreeTrialPeriod(text(json, keyStrings::mFreeTrialPeriod)) {}

OwnedProductVo::OwnedProductVo(const json98::Json& json)
    : BaseVo(json),
      mPaymentId(text(json, keyStrings::mPaymentId)),
      mPurchaseId(text(json, keyStrings::mPurchaseId)),
      mPurchaseDate(recordDate(json[keyStrings::mPurchaseDate])),
      mPassThroughParam(passThrough(json)),
      mSubscriptionEndDate(recordDate(json[keyStrings::mSubscriptionEndDate])) {}

PurchaseVo::PurchaseVo(const json98::Json& json)
    : BaseVo(json),
      mPaymentId(text(json, keyStrings::mPaymentId)),
      mPurchaseId(text(json, keyStrings::mPurchaseId)),
      mPurchaseDate(recordDate(json[keyStrings::mPurchaseDate])),
      mVerifyUrl(text(json, keyStrings::mVerifyUrl)),
      mPassThroughParam(passThrough(json)),
      mItemImageUrl(text(json, keyStrings::mItemImageUrl)),
      mItemDownloadUrl(text(json, keyStrings::mItemDownloadUrl)),
      mReserved1(text(json, keyStrings::mReserved1)),
      mReserved2(text(json, keyStrings::mReserved2)) {}

ConsumeVo::ConsumeVo(const json98::Json& json)
    : mPurchaseId(text(json, keyStrings::mPurchaseId)),
      mStatusString(text(json, keyStrings::mStatusString)),
      mStatusCode(text(json, keyStrings::mStatusCode)) {}

}  // namespace velmora
