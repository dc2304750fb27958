#pragma once

// Typed records built from the store's JSON answers, one type per kind of
// answer. Each record is a plain value: public fields named after their JSON
// keys, one constructor from a JSON item, and the implicit member-wise copy,
// move and destructor. No virtual operations, so a derived record must not be
// destroyed through a BaseVo pointer.
//
// The fields, their keys and the conversion of each key's value are listed
// once, in IAPRecordLists.h, and the members below are declared from those
// lists, in their order. The conversions: Text is
// the store's text as it came (also where it holds a number, as
// mSubscriptionDurationMultiplier and mStatusCode do), Number a double, Flag
// a bool that is true exactly when the store sent "Y", Base64Text the
// store's Base64 decoded once (mPassThroughParam: the text the game passed to
// startPayment, see IAP.h), Date an std::int64_t of milliseconds, the JSON
// number truncated toward zero (NaN or out of range: the smallest int64_t).
// Texts are std::string; mVerifyUrl is handed to the game unchecked.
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

#include <string>

#include "IAPRecordLists.h"
#include "VelmoraIAPExport.h"
#include "json98.h"

#define VELMORA_STD_FIELD(name, conversion) VELMORA_DECLARE_FIELD_OF(std::string, name, conversion)

namespace velmora {

// The item data every item record shares: identity, display texts, price and
// whether the item is consumable.
struct VELMORA_IAP_API BaseVo {
    explicit BaseVo(const json98::Json& json);

    VELMORA_BASEVO_FIELDS(VELMORA_STD_FIELD)

  protected:
    // For the derived records, which read every field themselves.
    BaseVo() = default;
};

// An item offered for sale, one per element of a product-details answer.
struct VELMORA_IAP_API ProductVo : BaseVo {
    explicit ProductVo(const json98::Json& json);

    VELMORA_PRODUCTVO_OWN_FIELDS(VELMORA_STD_FIELD)
};

// An item the user owns, one per element of an owned-items answer.
struct VELMORA_IAP_API OwnedProductVo : BaseVo {
    explicit OwnedProductVo(const json98::Json& json);

    VELMORA_OWNEDPRODUCTVO_OWN_FIELDS(VELMORA_STD_FIELD)
};

// The outcome of one payment, built from the payment answer's top-level value.
struct VELMORA_IAP_API PurchaseVo : BaseVo {
    explicit PurchaseVo(const json98::Json& json);

    VELMORA_PURCHASEVO_OWN_FIELDS(VELMORA_STD_FIELD)
};

// The outcome of consuming one purchase, one per element of a consume answer.
struct VELMORA_IAP_API ConsumeVo {
    explicit ConsumeVo(const json98::Json& json);

    VELMORA_CONSUMEVO_OWN_FIELDS(VELMORA_STD_FIELD)
};

// visitFields(record, visit): calls visit(key, field, conversion) once per
// field of the record, its base's first, in the order of the lists: key the
// JSON key (a C string, also the member's name), field a const reference to
// the member, conversion a tag of velmora::fields (Text, Number, Date, Flag,
// Base64Text), by value. For a game's own logs, saves or checks of every
// field without naming each, e.g.
//   visitFields(purchase, [&](const char* key, const auto& field, auto) { ... });
VELMORA_DEFINE_FIELD_VISIT(BaseVo, VELMORA_BASEVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_VISIT(ProductVo, VELMORA_PRODUCTVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_VISIT(OwnedProductVo, VELMORA_OWNEDPRODUCTVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_VISIT(PurchaseVo, VELMORA_PURCHASEVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_VISIT(ConsumeVo, VELMORA_CONSUMEVO_ALL_FIELDS)

}  // namespace velmora

#undef VELMORA_STD_FIELD
