#pragma once

// The peers' records and what fills them: the same fields as the library's
// records, filled the same way (the flag from "Y", dates truncated toward
// zero, the pass-through decoded), and the checks that a peer built exactly
// the library's records.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "IAPRecords.h"
#include "base64.h"

namespace velmora_bench {

// The peers' records: the library's fields, declared from the same lists
// (IAPRecordLists.h) and so at the same missing-key values.
#define PLAIN_FIELD(name, conversion) VELMORA_DECLARE_FIELD_OF(std::string, name, conversion)
struct PlainBase {
    VELMORA_BASEVO_FIELDS(PLAIN_FIELD)
};

struct PlainProduct : PlainBase {
    VELMORA_PRODUCTVO_OWN_FIELDS(PLAIN_FIELD)
};

struct PlainOwned : PlainBase {
    VELMORA_OWNEDPRODUCTVO_OWN_FIELDS(PLAIN_FIELD)
};

struct PlainPurchase : PlainBase {
    VELMORA_PURCHASEVO_OWN_FIELDS(PLAIN_FIELD)
};

struct PlainConsume {
    VELMORA_CONSUMEVO_OWN_FIELDS(PLAIN_FIELD)
};
#undef PLAIN_FIELD

inline double textBlocks(const std::string& text, std::size_t inlineCapacity) {
    return text.size() > inlineCapacity ? 1 : 0;
}

template <typename Other>
inline double textBlocks(const Other&, std::size_t) {
    return 0;
}

// Toward zero at 64 bits; NaN and out of range give the smallest value.
inline std::int64_t truncated(double d) {
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0
               ? static_cast<std::int64_t>(d)
               : std::numeric_limits<std::int64_t>::min();
}

// Field readers over one object of a peer's DOM (Reader::text / number),
// each field read as its conversion says (the flag from "Y", dates
// truncated, the pass-through decoded), in the lists' order.
namespace fields = ::velmora::fields;

template <typename Reader, typename Item>
void fillField(std::string& field, const Item& item, const char* key, fields::Text) {
    field = Reader::text(item, key);
}

template <typename Reader, typename Item>
void fillField(double& field, const Item& item, const char* key, fields::Number) {
    field = Reader::number(item, key);
}

template <typename Reader, typename Item>
void fillField(std::int64_t& field, const Item& item, const char* key, fields::Date) {
    field = truncated(Reader::number(item, key));
}

template <typename Reader, typename Item>
void fillField(bool& field, const Item& item, const char* key, fields::Flag) {
    field = Reader::text(item, key) == "Y";
}

template <typename Reader, typename Item>
void fillField(std::string& field, const Item& item, const char* key, fields::Base64Text) {
    field = base64_decode(Reader::text(item, key));
}

#define PLAIN_FILL(name, conversion) fillField<Reader>(r.name, item, #name, fields::conversion());

template <typename Reader, typename Item>
void fill(PlainProduct& r, const Item& item) {
    VELMORA_PRODUCTVO_ALL_FIELDS(PLAIN_FILL)
}

template <typename Reader, typename Item>
void fill(PlainOwned& r, const Item& item) {
    VELMORA_OWNEDPRODUCTVO_ALL_FIELDS(PLAIN_FILL)
}

template <typename Reader, typename Item>
void fill(PlainPurchase& r, const Item& item) {
    VELMORA_PURCHASEVO_ALL_FIELDS(PLAIN_FILL)
}

template <typename Reader, typename Item>
void fill(PlainConsume& r, const Item& item) {
    VELMORA_CONSUMEVO_ALL_FIELDS(PLAIN_FILL)
}
#undef PLAIN_FILL

// The streaming peers meet each key before its value: a row per key says how
// the value lands in the field, read as the field's type (a date as an
// integer where the reader gives one). They search the rows from the row
// after the last one found, so keys in the usual order cost one comparison.
template <typename R>
struct KeyRow {
    std::string_view key;
    void (*text)(R&, std::string_view);  // null: the field takes a number
    void (*number)(R&, double);
    void (*integer)(R&, std::int64_t);  // null: the field takes a double
};

#define PEER_TEXT(R, m)                                                                        \
    KeyRow<R> {                                                                                \
        #m, [](R& r, std::string_view v) { r.m.assign(v.data(), v.size()); }, nullptr, nullptr \
    }
#define PEER_FLAG(R, m)                                                        \
    KeyRow<R> {                                                                \
        #m, [](R& r, std::string_view v) { r.m = v == "Y"; }, nullptr, nullptr \
    }
#define PEER_BASE64(R, m)                                                                       \
    KeyRow<R> {                                                                                 \
        #m, [](R& r, std::string_view v) { r.m = base64_decode(v.data(), v.size()); }, nullptr, \
            nullptr                                                                             \
    }
#define PEER_NUMBER(R, m)                                     \
    KeyRow<R> {                                               \
        #m, nullptr, [](R& r, double d) { r.m = d; }, nullptr \
    }
#define PEER_DATE(R, m)                                          \
    KeyRow<R> {                                                  \
        #m, nullptr, [](R& r, double d) { r.m = truncated(d); }, \
            [](R& r, std::int64_t i) { r.m = i; }                \
    }
#define PEER_ROW_Text PEER_TEXT
#define PEER_ROW_Flag PEER_FLAG
#define PEER_ROW_Base64Text PEER_BASE64
#define PEER_ROW_Number PEER_NUMBER
#define PEER_ROW_Date PEER_DATE
#define PEER_ROW(name, conversion) PEER_ROW_##conversion(Record, name),

template <typename R>
inline const std::vector<KeyRow<R>>& keyRows();

template <>
inline const std::vector<KeyRow<PlainProduct>>& keyRows() {
    using Record = PlainProduct;
    static const std::vector<KeyRow<Record>> rows{VELMORA_PRODUCTVO_ALL_FIELDS(PEER_ROW)};
    return rows;
}

template <>
inline const std::vector<KeyRow<PlainOwned>>& keyRows() {
    using Record = PlainOwned;
    static const std::vector<KeyRow<Record>> rows{VELMORA_OWNEDPRODUCTVO_ALL_FIELDS(PEER_ROW)};
    return rows;
}

template <>
inline const std::vector<KeyRow<PlainPurchase>>& keyRows() {
    using Record = PlainPurchase;
    static const std::vector<KeyRow<Record>> rows{VELMORA_PURCHASEVO_ALL_FIELDS(PEER_ROW)};
    return rows;
}

template <>
inline const std::vector<KeyRow<PlainConsume>>& keyRows() {
    using Record = PlainConsume;
    static const std::vector<KeyRow<Record>> rows{VELMORA_CONSUMEVO_ALL_FIELDS(PEER_ROW)};
    return rows;
}

template <typename R>
const KeyRow<R>* findRow(std::string_view key, std::size_t& hint) {
    const std::vector<KeyRow<R>>& rows = keyRows<R>();
    const std::size_t size = rows.size();
    std::size_t i = hint < size ? hint : 0;
    for (std::size_t n = 0; n < size; ++n) {
        if (rows[i].key == key) {
            hint = i + 1;
            return &rows[i];
        }
        if (++i == size) {
            i = 0;
        }
    }
    return nullptr;
}

// The peers must build what the library builds, or the race is not fair:
// every field of the lists. Prices compare at float precision: json98
// reads fractions as floats.
template <typename T, typename Conversion>
inline bool sameField(const T& a, const T& b, Conversion) {
    return a == b;
}

inline bool sameField(double a, double b, fields::Number) {
    return static_cast<float>(a) == static_cast<float>(b);
}

#define PLAIN_SAME(name, conversion) &&sameField(a.name, b.name, fields::conversion())

inline bool same(const velmora::ProductVo& a, const PlainProduct& b) {
    return true VELMORA_PRODUCTVO_ALL_FIELDS(PLAIN_SAME);
}

inline bool same(const velmora::OwnedProductVo& a, const PlainOwned& b) {
    return true VELMORA_OWNEDPRODUCTVO_ALL_FIELDS(PLAIN_SAME);
}

inline bool same(const velmora::PurchaseVo& a, const PlainPurchase& b) {
    return true VELMORA_PURCHASEVO_ALL_FIELDS(PLAIN_SAME);
}

inline bool same(const velmora::ConsumeVo& a, const PlainConsume& b) {
    return true VELMORA_CONSUMEVO_ALL_FIELDS(PLAIN_SAME);
}
#undef PLAIN_SAME

template <typename Ours, typename Theirs>
inline bool sameLists(const std::vector<Ours>& ours, const std::vector<Theirs>& theirs) {
    if (ours.size() != theirs.size() || ours.empty()) {
        return false;
    }
    for (std::size_t i = 0; i < ours.size(); ++i) {
        if (!same(ours[i], theirs[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace velmora_bench
