// The records built from arbitrary answers, as the bridge builds them: each
// record type from the top-level value and from every array element. An item
// without object entries must give a record at its missing-key values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "IAPRecords.h"
#include "json98.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

void build(const json98::Json& item) {
    const velmora::ProductVo product(item);
    const velmora::OwnedProductVo owned(item);
    const velmora::PurchaseVo purchase(item);
    const velmora::ConsumeVo consume(item);

    // Copies are member-wise, as the bridge's list append relies on.
    const velmora::PurchaseVo copy(purchase);
    check(copy.mPassThroughParam == purchase.mPassThroughParam);
    check(copy.mPurchaseDate == purchase.mPurchaseDate);

    if (!item.object_items().empty()) {
        return;
    }
    check(product.mItemId.empty() && product.mItemName.empty() && product.mItemPrice == 0.0);
    check(!product.mConsumableYN && product.mFreeTrialPeriod.empty());
    check(owned.mPurchaseDate == 0 && owned.mSubscriptionEndDate == 0);
    check(owned.mPassThroughParam.empty());
    check(purchase.mPurchaseDate == 0 && purchase.mVerifyUrl.empty());
    check(purchase.mPassThroughParam.empty() && purchase.mReserved2.empty());
    check(consume.mPurchaseId.empty() && consume.mStatusString.empty());
    check(consume.mStatusCode.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const json98::Json answer =
        json98::Json::parse(std::string(reinterpret_cast<const char*>(data), size));
    build(answer);
    for (const json98::Json& item : answer.array_items()) {
        build(item);
    }
    return 0;
}
