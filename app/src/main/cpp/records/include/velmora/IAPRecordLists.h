#pragma once
// IWYU pragma: private, include "IAPRecords.h"

// The one description of the store's records. For each record: its fields in
// order, each named after the JSON key it is read from, and the conversion
// that turns that key's value into the field (its tag below). Both forms
// of the records declare their members from these lists (IAPRecords.h with
// std::string texts, the engine's VelmoraIAPRecords.h with FString texts),
// and their tables are made from them. Keys not listed are ignored.
//
// Shapes of the four answers:
//   product details       array of objects, one ProductVo each
//   owned items           array of objects, one OwnedProductVo each
//   payment               one object, one PurchaseVo
//   consume results       array of objects, one ConsumeVo each
//
// Macros and standard C++ only: the engine's public header includes it.

#include <cstdint>

namespace velmora {
namespace fields {

// The conversions, as tags: a list names one per field, visitFields hands it
// to its visitor, and the library's readers pick the reading by it.
struct Text {};        // a JSON string, byte for byte
struct Number {};      // a JSON number, a double
struct Date {};        // milliseconds, an std::int64_t
struct Flag {};        // a bool, true exactly for the string "Y"
struct Base64Text {};  // a JSON string holding Base64, decoded

}  // namespace fields
}  // namespace velmora

// LIST(FIELD) calls FIELD(name, Conversion) once per field.
#define VELMORA_BASEVO_FIELDS(FIELD) \
    FIELD(mItemId, Text)             \
    FIELD(mItemName, Text)           \
    FIELD(mItemPrice, Number)        \
    FIELD(mItemPriceString, Text)    \
    FIELD(mCurrencyUnit, Text)       \
    FIELD(mCurrencyCode, Text)       \
    FIELD(mItemDesc, Text)           \
    FIELD(mType, Text)               \
    FIELD(mConsumableYN, Flag)

#define VELMORA_PRODUCTVO_OWN_FIELDS(FIELD)      \
    FIELD(mSubscriptionDurationUnit, Text)       \
    FIELD(mSubscriptionDurationMultiplier, Text) \
    FIELD(mItemImageUrl, Text)                   \
    FIELD(mItemDownloadUrl, Text)                \
    FIELD(mReserved1, Text)                      \
    FIELD(mReserved2, Text)                      \
    FIELD(mFreeTrialPeriod, Text)

#define VELMORA_OWNEDPRODUCTVO_OWN_FIELDS(FIELD) \
    FIELD(mPaymentId, Text)                      \
    FIELD(mPurchaseId, Text)                     \
    FIELD(mPurchaseDate, Date)                   \
    FIELD(mPassThroughParam, Base64Text)         \
    FIELD(mSubscriptionEndDate, Date)

#define VELMORA_PURCHASEVO_OWN_FIELDS(FIELD) \
    FIELD(mPaymentId, Text)                  \
    FIELD(mPurchaseId, Text)                 \
    FIELD(mPurchaseDate, Date)               \
    FIELD(mVerifyUrl, Text)                  \
    FIELD(mPassThroughParam, Base64Text)     \
    FIELD(mItemImageUrl, Text)               \
    FIELD(mItemDownloadUrl, Text)            \
    FIELD(mReserved1, Text)                  \
    FIELD(mReserved2, Text)

#define VELMORA_CONSUMEVO_OWN_FIELDS(FIELD) \
    FIELD(mPurchaseId, Text)                \
    FIELD(mStatusString, Text)              \
    FIELD(mStatusCode, Text)

// Every field of a record, its base's first.
#define VELMORA_BASEVO_ALL_FIELDS(FIELD) VELMORA_BASEVO_FIELDS(FIELD)
#define VELMORA_PRODUCTVO_ALL_FIELDS(FIELD) \
    VELMORA_BASEVO_FIELDS(FIELD) VELMORA_PRODUCTVO_OWN_FIELDS(FIELD)
#define VELMORA_OWNEDPRODUCTVO_ALL_FIELDS(FIELD) \
    VELMORA_BASEVO_FIELDS(FIELD) VELMORA_OWNEDPRODUCTVO_OWN_FIELDS(FIELD)
#define VELMORA_PURCHASEVO_ALL_FIELDS(FIELD) \
    VELMORA_BASEVO_FIELDS(FIELD) VELMORA_PURCHASEVO_OWN_FIELDS(FIELD)
#define VELMORA_CONSUMEVO_ALL_FIELDS(FIELD) VELMORA_CONSUMEVO_OWN_FIELDS(FIELD)

// The type of a field of each conversion, in a form whose texts are TextType.
#define VELMORA_FIELD_TYPE_Text(TextType) TextType
#define VELMORA_FIELD_TYPE_Number(TextType) double
#define VELMORA_FIELD_TYPE_Date(TextType) std::int64_t
#define VELMORA_FIELD_TYPE_Flag(TextType) bool
#define VELMORA_FIELD_TYPE_Base64Text(TextType) TextType

// Declares one member, at its missing-key value; a form wraps it in a FIELD
// macro of its own and declares each record's members with its list.
#define VELMORA_DECLARE_FIELD_OF(TextType, name, conversion) \
    VELMORA_FIELD_TYPE_##conversion(TextType) name{};

// Defines visitFields(record, visit) for a record type from its full list:
// visit(key, field, Conversion()) for each field in the list's order.
#define VELMORA_FIELD_VISIT(name, conversion) \
    visit(#name, record.name, ::velmora::fields::conversion());
#define VELMORA_DEFINE_FIELD_VISIT(RecordType, LIST)              \
    template <typename Visitor>                                   \
    void visitFields(const RecordType& record, Visitor&& visit) { \
        LIST(VELMORA_FIELD_VISIT)                                 \
    }
