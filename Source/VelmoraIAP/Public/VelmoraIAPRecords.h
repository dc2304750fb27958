#pragma once

// The store records in the engine's form: the same records, fields, keys and
// conversions as in the Android library (both declared from the lists of
// IAPRecordLists.h), with every text field an FString. A text field holds the
// key's UTF-8 string value up to its first zero byte, converted to TCHARs;
// mPassThroughParam is Base64-decoded first and then converted the same way,
// so it too ends at a zero byte. Dates are std::int64_t milliseconds, the
// JSON number truncated toward zero (NaN or out of range: the smallest).
//
// Each record is a plain value: public fields named after their JSON keys, one
// constructor from a JSON item, and member-wise copy, move and destructor.
// Construction never fails on content: a missing key, a value of another JSON
// type or an item that is not an object leaves a field empty, 0 or false.
// Records share nothing, so any thread may build, copy or read its own.

#include "CoreMinimal.h"
#include "IAPRecordLists.h"

namespace json98 {
class Json;
}

#define VELMORA_ENGINE_FIELD(name, conversion) VELMORA_DECLARE_FIELD_OF(FString, name, conversion)

namespace velmora {

// The item data every item record shares.
struct VELMORAIAP_API BaseVo {
    explicit BaseVo(const json98::Json& json);

    VELMORA_BASEVO_FIELDS(VELMORA_ENGINE_FIELD)

  protected:
    // For the derived records, which read every field themselves.
    BaseVo() = default;
};

// An item offered for sale.
struct VELMORAIAP_API ProductVo : BaseVo {
    explicit ProductVo(const json98::Json& json);

    VELMORA_PRODUCTVO_OWN_FIELDS(VELMORA_ENGINE_FIELD)
};

// An item the user owns.
struct VELMORAIAP_API OwnedProductVo : BaseVo {
    explicit OwnedProductVo(const json98::Json& json);

    VELMORA_OWNEDPRODUCTVO_OWN_FIELDS(VELMORA_ENGINE_FIELD)
};

// The outcome of one payment.
struct VELMORAIAP_API PurchaseVo : BaseVo {
    explicit PurchaseVo(const json98::Json& json);

    VELMORA_PURCHASEVO_OWN_FIELDS(VELMORA_ENGINE_FIELD)
};

// The outcome of consuming one purchase.
struct VELMORAIAP_API ConsumeVo {
    explicit ConsumeVo(const json98::Json& json);

    VELMORA_CONSUMEVO_OWN_FIELDS(VELMORA_ENGINE_FIELD)
};

}  // namespace velmora

#undef VELMORA_ENGINE_FIELD
