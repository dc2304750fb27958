#pragma once

// The key table of the store's result JSON: every key the records read, and
// nothing else. Each key is also the name of the record field it fills.
//
// Shapes of the four answers:
//   product details       array of objects: BaseVo keys + ProductVo keys
//   owned items           array of objects: BaseVo keys + OwnedProductVo keys
//   payment               one object:       BaseVo keys + PurchaseVo keys
//   consume results       array of objects: ConsumeVo keys
// Keys not named here are ignored. Values are JSON strings except the ones
// marked "number" below; mPassThroughParam holds Base64 text.
//
// Standard C++ only, so the engine's form of the records can share it.

namespace velmora {
namespace keys {

// Every item record (BaseVo).
constexpr char mItemId[] = "mItemId";
constexpr char mItemName[] = "mItemName";
constexpr char mItemPrice[] = "mItemPrice";  // number
constexpr char mItemPriceString[] = "mItemPriceString";
constexpr char mCurrencyUnit[] = "mCurrencyUnit";
constexpr char mCurrencyCode[] = "mCurrencyCode";
constexpr char mItemDesc[] = "mItemDesc";
constexpr char mType[] = "mType";
constexpr char mConsumableYN[] = "mConsumableYN";  // "Y" marks a consumable

// Products on offer (ProductVo).
constexpr char mSubscriptionDurationUnit[] = "mSubscriptionDurationUnit";
constexpr char mSubscriptionDurationMultiplier[] = "mSubscriptionDurationMultiplier";
constexpr char mFreeTrialPeriod[] = "mFreeTrialPeriod";

// Products on offer and payments.
constexpr char mItemImageUrl[] = "mItemImageUrl";
constexpr char mItemDownloadUrl[] = "mItemDownloadUrl";
constexpr char mReserved1[] = "mReserved1";
constexpr char mReserved2[] = "mReserved2";

// Owned items and payments.
constexpr char mPaymentId[] = "mPaymentId";
constexpr char mPurchaseId[] = "mPurchaseId";              // also in consume results
constexpr char mPurchaseDate[] = "mPurchaseDate";          // number
constexpr char mPassThroughParam[] = "mPassThroughParam";  // Base64

// Owned items only (OwnedProductVo).
constexpr char mSubscriptionEndDate[] = "mSubscriptionEndDate";  // number

// Payments only (PurchaseVo).
constexpr char mVerifyUrl[] = "mVerifyUrl";

// Consume results (ConsumeVo).
constexpr char mStatusString[] = "mStatusString";
constexpr char mStatusCode[] = "mStatusCode";  // a string, not a number

}  // namespace keys
}  // namespace velmora
