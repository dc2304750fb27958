#pragma once

// Store answers in the formats of the store's result JSON, shared by the
// purchase tests. Texts are UTF-8; the product name carries an emoji.

namespace velmora_test {
namespace store_answers {

// U+1F48E GEM STONE in UTF-8.
#define STORE_ANSWERS_GEM "\xF0\x9F\x92\x8E"

inline constexpr const char* gemName = STORE_ANSWERS_GEM " 100 Gems";

// Two products, a consumable and a subscription, in this order.
inline constexpr const char* products = R"([
  {"mItemId":"gems_100","mItemName":")" STORE_ANSWERS_GEM R"( 100 Gems","mItemPrice":0.99,
   "mItemPriceString":"$0.99","mCurrencyUnit":"$","mCurrencyCode":"USD",
   "mItemDesc":"Caf\u00e9 pouch","mType":"item","mConsumableYN":"Y",
   "mSubscriptionDurationUnit":"","mSubscriptionDurationMultiplier":"",
   "mItemImageUrl":"https://img/gems.png","mItemDownloadUrl":"https://dl/gems",
   "mReserved1":"r1","mReserved2":"r2","mFreeTrialPeriod":""},
  {"mItemId":"vip_monthly","mItemName":"VIP","mItemPrice":4.99,
   "mItemPriceString":"$4.99","mCurrencyUnit":"$","mCurrencyCode":"USD",
   "mItemDesc":"Double rewards","mType":"subscription","mConsumableYN":"N",
   "mSubscriptionDurationUnit":"MONTH","mSubscriptionDurationMultiplier":"1",
   "mItemImageUrl":"","mItemDownloadUrl":"","mReserved1":"","mReserved2":"",
   "mFreeTrialPeriod":"7"}
])";

// Millisecond dates beyond 32 bits, as every date since 1970-01-26 is.
inline constexpr long long purchaseDate = 1797854393638LL;
inline constexpr long long subscriptionEndDate = 1829390393638LL;

// One owned consumable; its pass-through parameter is "player=42" in Base64.
inline constexpr const char* owned = R"([
  {"mItemId":"gems_100","mItemName":"Gems","mItemPrice":0.99,"mItemPriceString":"$0.99",
   "mCurrencyUnit":"$","mCurrencyCode":"USD","mItemDesc":"","mType":"item",
   "mConsumableYN":"Y","mPaymentId":"PAY-1","mPurchaseId":"SBX-1",
   "mPurchaseDate":1797854393638,"mPassThroughParam":"cGxheWVyPTQy",
   "mSubscriptionEndDate":1829390393638}
])";

// A successful payment; its pass-through parameter is "player=42" in Base64.
inline constexpr const char* payment =
    R"({"mItemId":"gems_100","mItemName":")" STORE_ANSWERS_GEM
    R"( 100 Gems","mItemPrice":0.99,"mItemPriceString":"$0.99","mCurrencyUnit":"$",
   "mCurrencyCode":"USD","mItemDesc":"pouch","mType":"item","mConsumableYN":"Y",
   "mPaymentId":"PAY-2","mPurchaseId":"SBX-2","mPurchaseDate":1797854393638,
   "mVerifyUrl":"https://verify/SBX-2","mPassThroughParam":"cGxheWVyPTQy",
   "mItemImageUrl":"https://img/gems.png","mItemDownloadUrl":"https://dl/gems",
   "mReserved1":"r1","mReserved2":"r2"})";

// Three results; the second element is not an object.
inline constexpr const char* consumed = R"([
  {"mPurchaseId":"SBX-1","mStatusString":"success","mStatusCode":"0"},
  7,
  {"mPurchaseId":"SBX-3","mStatusString":"Purchase not found","mStatusCode":"1"}
])";

#undef STORE_ANSWERS_GEM

}  // namespace store_answers
}  // namespace velmora_test
