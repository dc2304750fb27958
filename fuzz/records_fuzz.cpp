// The records built from arbitrary answers, as the bridge builds them: each
// record type from the top-level value and from every array element. An item
// without object entries must give a record at its missing-key values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <type_traits>

#include "IAPRecords.h"
#include "json98.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Every field of the record empty, 0 or false.
template <typename Record>
bool atMissingKeyValues(const Record& record) {
    bool atDefaults = true;
    velmora::visitFields(record, [&atDefaults](const char*, const auto& value, auto) {
        atDefaults = atDefaults && value == std::decay_t<decltype(value)>();
    });
    return atDefaults;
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
    check(atMissingKeyValues(product));
    check(atMissingKeyValues(owned));
    check(atMissingKeyValues(purchase));
    check(atMissingKeyValues(consume));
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
