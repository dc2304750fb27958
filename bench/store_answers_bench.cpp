// Parsing the store's answers into records: this library (the bridge's own
// answer handlers, with json98 and the records) against what a game developer
// would otherwise pick, each copying the same fields into plain structs with
// the same conversions: RapidJSON's DOM and its SAX reader, simdjson's
// On-Demand reader and nlohmann/json. The copy floor copies finished records.
//
// Reported per benchmark: bytes per second of answer text, and the heap
// allocations per answer (calls, and bytes allocated per input byte).
// `--instructions=NAME,...` runs each named benchmark's body once for
// callgrind, which counts its instructions (tools/run-benchmarks.sh).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <functional>
#include <string_view>

#include <rapidjson/document.h>
#include <rapidjson/reader.h>
#include <simdjson.h>
#include <valgrind/callgrind.h>
#include <nlohmann/json.hpp>

#include "IAPAnswerRecords.h"
#include "IAPJniWrapper.h"
#include "IAPListener.h"
#include "IAPRecords.h"
#include "allocation_counter.h"
#include "answer_generator.h"
#include "base64.h"
#include "json98.h"

namespace {

// The peers' records: the same fields as the library's, filled the same way
// (the flag from "Y", integers truncated, the pass-through decoded).
struct PlainBase {
    // The defaults in this struct and its children matter: a peer that finds a field missing may
    // leave it untouched, so numbers and the flag must start at zero and false to match readers
    // that store a default.
    std::string mItemId, mItemName;
    double mItemPrice = 0.0;
    std::string mItemPriceString, mCurrencyUnit, mCurrencyCode, mItemDesc, mType;
    bool mConsumableYN = false;
};

struct PlainProduct : PlainBase {
    std::string mSubscriptionDurationUnit, mSubscriptionDurationMultiplier, mItemImageUrl,
        mItemDownloadUrl, mReserved1, mReserved2, mFreeTrialPeriod;
};

struct PlainOwned : PlainBase {
    std::string mPaymentId, mPurchaseId;
    std::int64_t mPurchaseDate = 0;
    std::string mPassThroughParam;
    std::int64_t mSubscriptionEndDate = 0;
};

struct PlainPurchase : PlainBase {
    std::string mPaymentId, mPurchaseId;
    std::int64_t mPurchaseDate = 0;
    std::string mVerifyUrl, mPassThroughParam, mItemImageUrl, mItemDownloadUrl, mReserved1,
        mReserved2;
};

struct PlainConsume {
    std::string mPurchaseId, mStatusString, mStatusCode;
};

// One heap block if the text does not fit inside the string object, otherwise none. With an inline
// capacity of 15, a text of 15 bytes counts 0 and one of 16 counts 1.
double textBlocks(const std::string& text, std::size_t inlineCapacity) {
    return text.size() > inlineCapacity ? 1 : 0;
}

// Catches the numeric and flag fields, which own no heap memory. For a std::string both overloads
// match equally well and the non-template one above wins, so texts do not end up here.
template <typename Other>
double textBlocks(const Other&, std::size_t) {
    return 0;
}

// Toward zero at 64 bits; NaN and out of range give the smallest value.
std::int64_t truncated(double d) {
    // The upper bound is exclusive because 2^63 is a valid double but one more than the largest
    // 64-bit integer, and casting a value out of range is undefined. NaN fails both comparisons
    // and so takes the fallback too.
    return d >= -9223372036854775808.0 && d < 9223372036854775808.0
               ? static_cast<std::int64_t>(d)
               : std::numeric_limits<std::int64_t>::min();
}

// Field readers over one object of a peer's DOM: Reader::text / number.
template <typename Reader, typename Item>
void fillBase(PlainBase& r, const Item& item) {
    r.mItemId = Reader::text(item, "mItemId");
    r.mItemName = Reader::text(item, "mItemName");
    r.mItemPrice = Reader::number(item, "mItemPrice");
    r.mItemPriceString = Reader::text(item, "mItemPriceString");
    r.mCurrencyUnit = Reader::text(item, "mCurrencyUnit");
    r.mCurrencyCode = Reader::text(item, "mCurrencyCode");
    r.mItemDesc = Reader::text(item, "mItemDesc");
    r.mType = Reader::text(item, "mType");
    // A missing or non-text value reads as an empty string, so the flag becomes false; the
    // comparison is exact, and a lower-case "y" gives false as well.
    r.mConsumableYN = Reader::text(item, "mConsumableYN") == "Y";
}

// The overloads of fill are told apart by the record type alone; Reader cannot be deduced and is
// named by the caller. A field added to a record has to be added here, to the record's key rows
// and to its comparison, or the peers stop doing equal work.
template <typename Reader, typename Item>
void fill(PlainProduct& r, const Item& item) {
    fillBase<Reader>(r, item);
    r.mSubscriptionDurationUnit = Reader::text(item, "mSubscriptionDurationUnit");
    r.mSubscriptionDurationMultiplier = Reader::text(item, "mSubscriptionDurationMultiplier");
    r.mItemImageUrl = Reader::text(item, "mItemImageUrl");
    r.mItemDownloadUrl = Reader::text(item, "mItemDownloadUrl");
    r.mReserved1 = Reader::text(item, "mReserved1");
    r.mReserved2 = Reader::text(item, "mReserved2");
    r.mFreeTrialPeriod = Reader::text(item, "mFreeTrialPeriod");
}

template <typename Reader, typename Item>
void fill(PlainOwned& r, const Item& item) {
    fillBase<Reader>(r, item);
    r.mPaymentId = Reader::text(item, "mPaymentId");
    r.mPurchaseId = Reader::text(item, "mPurchaseId");
    // Dates pass through a double, which holds integers exactly up to 2^53, before they are cut to
    // 64 bits. An absent date reads as 0.0 and so becomes 0.
    r.mPurchaseDate = truncated(Reader::number(item, "mPurchaseDate"));
    r.mPassThroughParam = base64_decode(Reader::text(item, "mPassThroughParam"));
    r.mSubscriptionEndDate = truncated(Reader::number(item, "mSubscriptionEndDate"));
}

template <typename Reader, typename Item>
void fill(PlainPurchase& r, const Item& item) {
    fillBase<Reader>(r, item);
    r.mPaymentId = Reader::text(item, "mPaymentId");
    r.mPurchaseId = Reader::text(item, "mPurchaseId");
    r.mPurchaseDate = truncated(Reader::number(item, "mPurchaseDate"));
    r.mVerifyUrl = Reader::text(item, "mVerifyUrl");
    // The temporary text returned by the reader is decoded into a second string, so a tree-based
    // peer pays for both; the streaming rows decode straight from the parser's bytes.
    r.mPassThroughParam = base64_decode(Reader::text(item, "mPassThroughParam"));
    r.mItemImageUrl = Reader::text(item, "mItemImageUrl");
    r.mItemDownloadUrl = Reader::text(item, "mItemDownloadUrl");
    r.mReserved1 = Reader::text(item, "mReserved1");
    r.mReserved2 = Reader::text(item, "mReserved2");
}

template <typename Reader, typename Item>
void fill(PlainConsume& r, const Item& item) {
    r.mPurchaseId = Reader::text(item, "mPurchaseId");
    r.mStatusString = Reader::text(item, "mStatusString");
    r.mStatusCode = Reader::text(item, "mStatusCode");
}

// The streaming peers meet each key before its value: a row per key says how
// the value lands in the field. They search the rows as the library used to,
// from the row after the last one found.
template <typename R>
struct KeyRow {
    // Views a string literal made by the macros below, so it stays valid for the whole run.
    std::string_view key;
    // The macros set exactly one of the two function pointers. Their lambdas capture nothing,
    // which is what lets them convert to plain function pointers.
    void (*text)(R&, std::string_view);  // null: the field takes a number
    void (*number)(R&, double);
};

// The member's name is both the JSON key (through #m) and the field assigned, so the two cannot
// drift apart. The view points into the parser's buffer and must be copied here; assign also
// replaces earlier contents, so the last of several equal keys wins.
#define PEER_TEXT(R, m)                                                               \
    KeyRow<R> {                                                                       \
        #m, [](R& r, std::string_view v) { r.m.assign(v.data(), v.size()); }, nullptr \
    }
#define PEER_FLAG(R, m)                                               \
    KeyRow<R> {                                                       \
        #m, [](R& r, std::string_view v) { r.m = v == "Y"; }, nullptr \
    }
#define PEER_BASE64(R, m)                                                                      \
    KeyRow<R> {                                                                                \
        #m, [](R& r, std::string_view v) { r.m = base64_decode(v.data(), v.size()); }, nullptr \
    }
#define PEER_NUMBER(R, m)                            \
    KeyRow<R> {                                      \
        #m, nullptr, [](R& r, double d) { r.m = d; } \
    }
// Like PEER_NUMBER, but for 64-bit integer fields: the value goes through truncated, so 12.9 is
// stored as 12 and an out-of-range number does not reach an undefined cast.
#define PEER_DATE(R, m)                                         \
    KeyRow<R> {                                                 \
        #m, nullptr, [](R& r, double d) { r.m = truncated(d); } \
    }
// The shared rows stand first and in one fixed order. findRow needs a single comparison per key
// when an answer's keys follow the row order, so reordering the rows changes the streaming peers'
// timings though not their results.
#define PEER_BASE_ROWS(R)                                                                         \
    PEER_TEXT(R, mItemId), PEER_TEXT(R, mItemName), PEER_NUMBER(R, mItemPrice),                   \
        PEER_TEXT(R, mItemPriceString), PEER_TEXT(R, mCurrencyUnit), PEER_TEXT(R, mCurrencyCode), \
        PEER_TEXT(R, mItemDesc), PEER_TEXT(R, mType), PEER_FLAG(R, mConsumableYN)

// Has no general definition: every record type used with the streaming peers needs its own
// specialisation below, chosen through the return type because there are no parameters. A type
// without one fails to link.
template <typename R>
const std::vector<KeyRow<R>>& keyRows();

template <>
const std::vector<KeyRow<PlainProduct>>& keyRows() {
    // Built once, on the first call. The check that the peers agree runs before any benchmark and
    // touches all four tables, so their allocations do not fall inside a measured run.
    static const std::vector<KeyRow<PlainProduct>> rows{
        PEER_BASE_ROWS(PlainProduct),
        PEER_TEXT(PlainProduct, mSubscriptionDurationUnit),
        PEER_TEXT(PlainProduct, mSubscriptionDurationMultiplier),
        PEER_TEXT(PlainProduct, mItemImageUrl),
        PEER_TEXT(PlainProduct, mItemDownloadUrl),
        PEER_TEXT(PlainProduct, mReserved1),
        PEER_TEXT(PlainProduct, mReserved2),
        PEER_TEXT(PlainProduct, mFreeTrialPeriod)};
    return rows;
}

template <>
const std::vector<KeyRow<PlainOwned>>& keyRows() {
    static const std::vector<KeyRow<PlainOwned>> rows{PEER_BASE_ROWS(PlainOwned),
                                                      PEER_TEXT(PlainOwned, mPaymentId),
                                                      PEER_TEXT(PlainOwned, mPurchaseId),
                                                      PEER_DATE(PlainOwned, mPurchaseDate),
                                                      PEER_BASE64(PlainOwned, mPassThroughParam),
                                                      PEER_DATE(PlainOwned, mSubscriptionEndDate)};
    return rows;
}

template <>
const std::vector<KeyRow<PlainPurchase>>& keyRows() {
    static const std::vector<KeyRow<PlainPurchase>> rows{
        PEER_BASE_ROWS(PlainPurchase),           PEER_TEXT(PlainPurchase, mPaymentId),
        PEER_TEXT(PlainPurchase, mPurchaseId),   PEER_DATE(PlainPurchase, mPurchaseDate),
        PEER_TEXT(PlainPurchase, mVerifyUrl),    PEER_BASE64(PlainPurchase, mPassThroughParam),
        PEER_TEXT(PlainPurchase, mItemImageUrl), PEER_TEXT(PlainPurchase, mItemDownloadUrl),
        PEER_TEXT(PlainPurchase, mReserved1),    PEER_TEXT(PlainPurchase, mReserved2)};
    return rows;
}

template <>
const std::vector<KeyRow<PlainConsume>>& keyRows() {
    static const std::vector<KeyRow<PlainConsume>> rows{PEER_TEXT(PlainConsume, mPurchaseId),
                                                        PEER_TEXT(PlainConsume, mStatusString),
                                                        PEER_TEXT(PlainConsume, mStatusCode)};
    return rows;
}

// Tries the rows in a circle starting at hint, and on a match moves hint to the row after it. With
// PlainConsume's three rows, finding mStatusString at row 1 sets hint to 2, so mStatusCode matches
// at the first comparison and sets it to 3; 3 % 3 then starts the next record at row 0. An unknown
// key is compared with every row, returns null and leaves hint alone.
template <typename R>
const KeyRow<R>* findRow(std::string_view key, std::size_t& hint) {
    const std::vector<KeyRow<R>>& rows = keyRows<R>();
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::size_t i = (hint + n) % rows.size();
        if (rows[i].key == key) {
            hint = i + 1;
            return &rows[i];
        }
    }
    return nullptr;
}

// RapidJSON's allocations go through malloc; route them through the counter.
class CountingRapidAllocator {
  public:
    // Tells RapidJSON that blocks must be handed back through Free, since each one is a separate
    // malloc block.
    static const bool kNeedFree = true;
    // A request for nothing yields null without touching the counter, as RapidJSON expects of an
    // allocator.
    void* Malloc(size_t size) { return size ? velmora_bench::countedMalloc(size) : nullptr; }
    // The old size is ignored because realloc tracks it itself. A new size of zero is handled
    // apart since realloc(p, 0) differs between C libraries; here it frees the block and gives
    // null. Any other call counts the full new size, not just the growth.
    void* Realloc(void* pointer, size_t, size_t newSize) {
        if (newSize == 0) {
            velmora_bench::countedFree(pointer);
            return nullptr;
        }
        return velmora_bench::countedRealloc(pointer, newSize);
    }
    // Static because RapidJSON calls Free on the allocator type, without an instance.
    static void Free(void* pointer) { velmora_bench::countedFree(pointer); }
};

using RapidDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>,
                               rapidjson::MemoryPoolAllocator<CountingRapidAllocator>,
                               CountingRapidAllocator>;
using RapidValue = RapidDocument::ValueType;

// Turns a missing member, a value of the wrong type or an item that is not an object into an empty
// text or zero. The object test has to come first, as FindMember asserts on anything else.
struct RapidReader {
    static std::string text(const RapidValue& item, const char* key) {
        if (!item.IsObject()) {
            return std::string();
        }
        const auto it = item.FindMember(key);
        if (it == item.MemberEnd() || !it->value.IsString()) {
            return std::string();
        }
        // The explicit length saves a scan for the terminator and keeps a text whole even if it
        // contains an escaped zero character.
        return std::string(it->value.GetString(), it->value.GetStringLength());
    }
    static double number(const RapidValue& item, const char* key) {
        if (!item.IsObject()) {
            return 0.0;
        }
        const auto it = item.FindMember(key);
        // IsNumber accepts integers as well as fractions, and GetDouble converts either, so a
        // price written as 5 reads the same as 5.0.
        return it != item.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : 0.0;
    }
};

struct NlohmannReader {
    static std::string text(const nlohmann::json& item, const char* key) {
        if (!item.is_object()) {
            return std::string();
        }
        const auto it = item.find(key);
        // get_ref borrows the string held in the tree; the conditional then copies it once into
        // the returned value. Using find avoids operator[], which on a const object requires the
        // key to exist.
        return it != item.end() && it->is_string() ? it->get_ref<const std::string&>()
                                                   : std::string();
    }
    static double number(const nlohmann::json& item, const char* key) {
        if (!item.is_object()) {
            return 0.0;
        }
        const auto it = item.find(key);
        return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
    }
};

// Each library's whole path from answer text to records. This library's is
// the bridge's own answer handler, delivering to a listener that only looks
// at the records; the peers parse and then build one record per array
// element, copied into the vector as it is built, as the bridge does.
class SinkListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&,
                       const std::vector<velmora::ProductVo>& products) override {
        // Making the pointer observable stops the compiler from discarding the records, without
        // adding work of the listener's own to the measured time.
        benchmark::DoNotOptimize(products.data());
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        benchmark::DoNotOptimize(owned.data());
    }
    void onPayment(int, const std::string&, const velmora::PurchaseVo& purchase) override {
        benchmark::DoNotOptimize(purchase.mItemId.data());
    }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& results) override {
        benchmark::DoNotOptimize(results.data());
    }
};

struct RapidPath {
    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
        RapidDocument doc;
        doc.Parse(text.data(), text.size());
        std::vector<Record> records;
        if (doc.IsArray()) {
            for (const RapidValue& item : doc.GetArray()) {
                Record record;
                fill<RapidReader>(record, item);
                // Copies the record's strings on purpose: moving it in would remove those
                // allocations from the peer's count, while the bridge it is compared with copies.
                records.push_back(record);
            }
        }
        return records;
    }
    template <typename Record>
    static Record one(const std::string& text) {
        RapidDocument doc;
        doc.Parse(text.data(), text.size());
        Record record;
        // The cast to the base value type lets fill use the same instantiation as the elements of
        // a list. If parsing failed the document is null and all the fields come out as defaults.
        fill<RapidReader>(record, static_cast<const RapidValue&>(doc));
        return record;
    }
};

struct NlohmannPath {
    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
        // The arguments mean no callback and no exceptions. Malformed text then yields a discarded
        // value, which is neither an array nor an object, so list returns nothing and one returns
        // a default record.
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        std::vector<Record> records;
        if (doc.is_array()) {
            for (const nlohmann::json& item : doc) {
                Record record;
                fill<NlohmannReader>(record, item);
                records.push_back(record);
            }
        }
        return records;
    }
    template <typename Record>
    static Record one(const std::string& text) {
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        Record record;
        fill<NlohmannReader>(record, doc);
        return record;
    }
};

// RapidJSON's SAX reader with a handler that fills the records as the values
// arrive; containers inside a record are skipped.
template <typename R>
class RapidSaxBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidSaxBuilder<R>> {
  public:
    // Exactly one of the two pointers is given. In a list the outer array is depth 1 and its
    // elements depth 2; a single record is the outermost object, depth 1. In list mode the record
    // pointer stays null until the first element opens.
    RapidSaxBuilder(std::vector<R>* list, R* single)
        : records(list), record(single), recordDepth(list ? 2 : 1) {}

    bool StartObject() {
        // The depth is raised before the test, so an element of the outer array compares as 2. The
        // record pointer is taken again for every element because emplace_back may move the
        // vector's storage.
        if (++depth == recordDepth && records) {
            records->emplace_back();
            record = &records->back();
        }
        // Drops a known key whose value turned out to be an object, so that nothing inside that
        // object is written to the field.
        row = nullptr;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth;
        // Forgets the last key of the object just closed; otherwise a bare value following it in
        // the array would be written into the finished record.
        row = nullptr;
        return true;
    }
    bool StartArray() {
        ++depth;
        // For "mItemName":["a"] the key has selected a row, and clearing it here keeps "a" out of
        // the field.
        row = nullptr;
        return true;
    }
    // Needs no reset of the row: StartArray cleared it, and any object opened inside the array
    // cleared it again when it closed.
    bool EndArray(rapidjson::SizeType) {
        --depth;
        return true;
    }
    bool Key(const char* key, rapidjson::SizeType size, bool) {
        // Keys at other depths select nothing, so in [{"x":{"mType":"y"}}] the inner mType, at
        // depth 3, is ignored. A row is thus only set inside a record's own object, which is why
        // the value callbacks may dereference the record pointer without a test. The hint carries
        // over from one record to the next.
        row = depth == recordDepth ? findRow<R>(std::string_view(key, size), hint) : nullptr;
        return true;
    }
    bool String(const char* text, rapidjson::SizeType size, bool) {
        // A text under a key that takes a number is dropped, leaving the field's default. Null,
        // true and false reach the base handler's callbacks, which accept them and do nothing.
        if (row && row->text) {
            row->text(*record, std::string_view(text, size));
        }
        return true;
    }
    // RapidJSON reports a number through the narrowest callback that fits. All of them are
    // funnelled into Double, since the base class would silently ignore any that is not
    // overridden. Integers beyond 2^53 are rounded, as they are in GetDouble on the tree path.
    bool Int(int i) { return Double(i); }
    bool Uint(unsigned u) { return Double(u); }
    bool Int64(int64_t i) { return Double(static_cast<double>(i)); }
    bool Uint64(uint64_t u) { return Double(static_cast<double>(u)); }
    bool Double(double d) {
        if (row && row->number) {
            row->number(*record, d);
        }
        return true;
    }

  private:
    std::vector<R>* records;
    R* record;
    const int recordDepth;
    int depth = 0;
    // The destination of the next value, or null when that value is to be skipped.
    const KeyRow<R>* row = nullptr;
    std::size_t hint = 0;
};

struct RapidSaxPath {
    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
        std::vector<Record> records;
        RapidSaxBuilder<Record> builder(&records, nullptr);
        rapidjson::Reader reader;
        // StringStream has no length and stops at the terminating zero, hence c_str.
        rapidjson::StringStream in(text.c_str());
        reader.Parse(in, builder);
        return records;
    }
    template <typename Record>
    static Record one(const std::string& text) {
        Record record;
        RapidSaxBuilder<Record> builder(nullptr, &record);
        // The reader is made anew on each call, like the document in RapidPath, so no buffer is
        // carried over from the previous answer.
        rapidjson::Reader reader;
        rapidjson::StringStream in(text.c_str());
        reader.Parse(in, builder);
        return record;
    }
};

// simdjson's On-Demand reader, its parser kept for the thread as its
// documentation advises, over a padded copy of the text made before timing.
struct SimdjsonPath {
    // Keeps its buffers between calls, so they are allocated once and grow only for a larger text.
    // A parser serves one document at a time: starting another invalidates the earlier document
    // and its strings, and list and one both copy all they need before returning.
    static simdjson::ondemand::parser& parser() {
        static thread_local simdjson::ondemand::parser instance;
        return instance;
    }
    template <typename Record>
    static void fillFrom(Record& record, simdjson::ondemand::object object) {
        std::size_t hint = 0;
        // On-Demand reads forward only, so fields are taken in text order and a key must be read
        // before its value. A field passed over with continue is skipped by the iterator without
        // being converted.
        for (auto field : object) {
            std::string_view key;
            // The unescaped key lies in the parser's own buffer, and findRow compares it there
            // without a copy. An error here or in reading the value ends the record early and
            // keeps the fields already filled.
            if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
                return;
            }
            const KeyRow<Record>* row = findRow<Record>(key, hint);
            if (row == nullptr) {
                continue;
            }
            simdjson::ondemand::value value;
            if (field.value().get(value) != simdjson::SUCCESS) {
                return;
            }
            if (row->text) {
                std::string_view s;
                // A value of the wrong type becomes an empty text, or 0.0 in the number branch,
                // matching what the tree readers return for it. The view is only borrowed from the
                // parser, so the row's function copies or decodes it at once.
                row->text(record,
                          value.get_string().get(s) == simdjson::SUCCESS ? s : std::string_view());
            } else {
                double d = 0.0;
                row->number(record, value.get_double().get(d) == simdjson::SUCCESS ? d : 0.0);
            }
        }
    }
    template <typename Record>
    static std::vector<Record> list(const simdjson::padded_string& text) {
        std::vector<Record> records;
        simdjson::ondemand::document doc;
        simdjson::ondemand::array array;
        // iterate indexes the text's structure but converts no values; those are parsed as the
        // loops below reach them. Both steps must succeed before the array may be walked, and a
        // failure gives an empty list.
        if (parser().iterate(text).get(doc) != simdjson::SUCCESS ||
            doc.get_array().get(array) != simdjson::SUCCESS) {
            return records;
        }
        for (auto element : array) {
            simdjson::ondemand::object object;
            // The record is added before the element's type is checked, so an element that is not
            // an object leaves a default record, as on the tree paths.
            records.emplace_back();
            if (element.get_object().get(object) == simdjson::SUCCESS) {
                fillFrom(records.back(), object);
            }
        }
        return records;
    }
    template <typename Record>
    static Record one(const simdjson::padded_string& text) {
        Record record;
        simdjson::ondemand::document doc;
        simdjson::ondemand::object object;
        if (parser().iterate(text).get(doc) == simdjson::SUCCESS &&
            doc.get_object().get(object) == simdjson::SUCCESS) {
            fillFrom(record, object);
        }
        return record;
    }
};

// The peers must build what the library builds, or the race is not fair.
// Prices compare at float precision: json98 reads fractions as floats.
bool sameBase(const velmora::BaseVo& a, const PlainBase& b) {
    // std::tie compares references, so no string is copied. The price is kept out of it because
    // 0.1 read as a float and widened is about 0.1000000015, unequal to the double 0.1, though
    // both narrow to the same float.
    return std::tie(a.mItemId, a.mItemName, a.mItemPriceString, a.mCurrencyUnit, a.mCurrencyCode,
                    a.mItemDesc, a.mType, a.mConsumableYN) ==
               std::tie(b.mItemId, b.mItemName, b.mItemPriceString, b.mCurrencyUnit,
                        b.mCurrencyCode, b.mItemDesc, b.mType, b.mConsumableYN) &&
           static_cast<float>(a.mItemPrice) == static_cast<float>(b.mItemPrice);
}

bool same(const velmora::ProductVo& a, const PlainProduct& b) {
    return sameBase(a, b) &&
           std::tie(a.mSubscriptionDurationUnit, a.mSubscriptionDurationMultiplier, a.mItemImageUrl,
                    a.mItemDownloadUrl, a.mReserved1, a.mReserved2, a.mFreeTrialPeriod) ==
               std::tie(b.mSubscriptionDurationUnit, b.mSubscriptionDurationMultiplier,
                        b.mItemImageUrl, b.mItemDownloadUrl, b.mReserved1, b.mReserved2,
                        b.mFreeTrialPeriod);
}

bool same(const velmora::OwnedProductVo& a, const PlainOwned& b) {
    return sameBase(a, b) &&
           std::tie(a.mPaymentId, a.mPurchaseId, a.mPassThroughParam) ==
               std::tie(b.mPaymentId, b.mPurchaseId, b.mPassThroughParam) &&
           a.mPurchaseDate == b.mPurchaseDate && a.mSubscriptionEndDate == b.mSubscriptionEndDate;
}

bool same(const velmora::PurchaseVo& a, const PlainPurchase& b) {
    return sameBase(a, b) &&
           std::tie(a.mPaymentId, a.mPurchaseId, a.mVerifyUrl, a.mPassThroughParam, a.mItemImageUrl,
                    a.mItemDownloadUrl, a.mReserved1, a.mReserved2) ==
               std::tie(b.mPaymentId, b.mPurchaseId, b.mVerifyUrl, b.mPassThroughParam,
                        b.mItemImageUrl, b.mItemDownloadUrl, b.mReserved1, b.mReserved2) &&
           a.mPurchaseDate == b.mPurchaseDate;
}

template <typename Ours, typename Theirs>
bool sameLists(const std::vector<Ours>& ours, const std::vector<Theirs>& theirs) {
    // An empty result counts as a failure. If the library and a peer both failed to read the text,
    // two empty lists would otherwise pass as agreement and the benchmark would time nothing
    // useful.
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

// May stand after sameLists, which calls it: the call is resolved when the template is
// instantiated, and argument-dependent lookup finds it through PlainConsume's namespace.
bool same(const velmora::ConsumeVo& a, const PlainConsume& b) {
    return std::tie(a.mPurchaseId, a.mStatusString, a.mStatusCode) ==
           std::tie(b.mPurchaseId, b.mStatusString, b.mStatusCode);
}

// The texts of the run: each kind of answer at each size, and the padded
// copies simdjson reads.
struct Answer {
    std::string text;
    // simdjson may read a little beyond the end of its input, so it needs a buffer with spare
    // bytes after the text.
    simdjson::padded_string padded;
};

struct Answers {
    // Keyed by the number of products. Benchmarks keep pointers to the entries, which a map leaves
    // in place when others are inserted.
    std::map<std::size_t, Answer> products;
    Answer owned, payment, consume;
};

Answer answerOf(std::string text) {
    // The padded copy has to be made first, because the next line moves the text away.
    simdjson::padded_string padded(text);
    return Answer{std::move(text), std::move(padded)};
}

// Every peer must build the library's records, or the race is not fair.
template <typename Ours, typename Plain>
bool peersAgree(const std::vector<Ours>& ours, const Answer& answer) {
    return sameLists(ours, RapidPath::list<Plain>(answer.text)) &&
           sameLists(ours, RapidSaxPath::list<Plain>(answer.text)) &&
           sameLists(ours, SimdjsonPath::list<Plain>(answer.padded)) &&
           sameLists(ours, NlohmannPath::list<Plain>(answer.text));
}

bool peersBuildTheSameRecords(const Answers& a) {
    // The single purchase is wrapped in a list of one so that it goes through the same comparison
    // as the list answers, including the test for size.
    const std::vector<velmora::PurchaseVo> payment(1, velmora::purchaseFromAnswer(a.payment.text));
    const std::vector<PlainPurchase> peers[] = {
        {RapidPath::one<PlainPurchase>(a.payment.text)},
        {RapidSaxPath::one<PlainPurchase>(a.payment.text)},
        {SimdjsonPath::one<PlainPurchase>(a.payment.padded)},
        {NlohmannPath::one<PlainPurchase>(a.payment.text)}};
    for (const std::vector<PlainPurchase>& peer : peers) {
        if (!sameLists(payment, peer)) {
            return false;
        }
    }
    // Every size is checked, not just one, since growth of the vectors and reuse of simdjson's
    // parser only come into play with the larger answers.
    for (const auto& entry : a.products) {
        if (!peersAgree<velmora::ProductVo, PlainProduct>(
                velmora::recordsFromAnswer<velmora::ProductVo>(entry.second.text), entry.second)) {
            return false;
        }
    }
    return peersAgree<velmora::OwnedProductVo, PlainOwned>(
               velmora::recordsFromAnswer<velmora::OwnedProductVo>(a.owned.text), a.owned) &&
           peersAgree<velmora::ConsumeVo, PlainConsume>(
               velmora::recordsFromAnswer<velmora::ConsumeVo>(a.consume.text), a.consume);
}

// Each benchmark's body, by name, for counting its instructions.
std::map<std::string, std::function<void()>>& bodies() {
    // add fills this map at start-up and countInstructions looks names up in it; it holds the same
    // callable that the benchmark library is given.
    static std::map<std::string, std::function<void()>> all;
    return all;
}

void measure(benchmark::State& state, std::size_t bytes, const std::function<void()>& run) {
    // The counters cover the whole process and never reset, so only the difference between two
    // snapshots means anything. Both are taken outside the loop, and one-off allocations in the
    // first iteration are spread over all of them.
    const velmora_bench::AllocationCount before = velmora_bench::allocationsSoFar();
    for (auto _ : state) {
        run();
        // Makes the compiler treat memory as read here, so writes made by the run cannot be
        // dropped or merged across iterations.
        benchmark::ClobberMemory();
    }
    const velmora_bench::AllocationCount after = velmora_bench::allocationsSoFar();
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["input_bytes"] = static_cast<double>(bytes);
    // Divided as doubles, because an average may be fractional. If 1000 iterations over a 500-byte
    // answer allocate 750000 bytes, the ratio below is 750000 / (1000 * 500) = 1.5.
    state.counters["allocs"] = static_cast<double>(after.calls - before.calls) / iterations;
    state.counters["alloc_bytes_per_byte"] =
        static_cast<double>(after.bytes - before.bytes) / (iterations * bytes);
}

// Benchmarks are named shape/library/count, which the plot script reads.
void add(const char* shape, const char* library, std::size_t count, std::size_t bytes,
         std::function<void()> run, double stringBlocks = -1) {
    // For instance "products/json98/10". The same string is the map key, so it must be unique: a
    // second body under one name would replace the first in the map.
    const std::string name = std::string(shape) + "/" + library + "/" + std::to_string(count);
    bodies()[name] = run;
    // Everything is captured by value since the benchmark runs long after add has returned. What
    // the body itself points to must therefore also outlive registration.
    benchmark::RegisterBenchmark(name.c_str(), [bytes, run, stringBlocks](benchmark::State& state) {
        measure(state, bytes, run);
        // Zero is a real result, for records whose texts all fit inline, so the default of -1
        // marks that no figure was supplied.
        if (stringBlocks >= 0) {
            state.counters["string_blocks"] = stringBlocks;
        }
    });
}

using Handler = void (velmora::IAPJniWrapper::*)(int, const std::string&, const std::string&);

// The heap blocks the records' own strings need: one per text longer than a
// string holds inline. Nothing builds records with fewer.
template <typename Record>
double stringBlocksOf(const std::vector<Record>& records) {
    // An empty string has allocated nothing, so its capacity is the size of the inline buffer;
    // asking for it avoids fixing one standard library's value.
    const std::size_t inlineCapacity = std::string().capacity();
    double blocks = 0;
    for (const Record& record : records) {
        // The visitor passes fields of different types, hence the generic lambda, and overload
        // resolution on textBlocks sorts strings from the rest.
        velmora::visitFields(record, [&](const char*, const auto& field, auto) {
            blocks += textBlocks(field, inlineCapacity);
        });
    }
    return blocks;
}

// The bridge's own answer handler, delivering to a listener that only looks
// at the records.
template <typename Record>
void addBridge(const char* shape, Handler handler, std::size_t count, const Answer& answer,
               const std::vector<Record>& records) {
    // The body keeps this pointer rather than a copy of the text, so the answer must stay in place
    // until the last benchmark has run.
    const std::string* text = &answer.text;
    add(
        shape, "json98", count, text->size(),
        [handler, text] {
            // Static, so that the string is built on the first run only and does not add work to
            // the later ones.
            static const std::string first = "ok";
            (velmora::IAPJniWrapper::getInstance()->*handler)(0, first, *text);
        },
        stringBlocksOf(records));
}

// The peers of a list answer, the tree path (Json::parse and one record per
// element, which the bridge takes only for answers that do not parse
// cleanly) and the copy floor: the finished records copied into a new list,
// which no reader of the text can beat.
template <typename Record, typename Plain>
void addList(const char* shape, Handler handler, std::size_t count, const Answer& answer) {
    const Answer* a = &answer;
    // Read once here, outside any measurement, both for counting string blocks and as the source
    // of the copy floor.
    const std::vector<Record> records = velmora::recordsFromAnswer<Record>(a->text);
    addBridge(shape, handler, count, answer, records);
    add(shape, "json98-tree", count, a->text.size(), [a] {
        const std::vector<Record> r = velmora::recordsFromTree<Record>(a->text);
        benchmark::DoNotOptimize(r.data());
    });
    add(shape, "rapidjson", count, a->text.size(), [a] {
        const std::vector<Plain> r = RapidPath::list<Plain>(a->text);
        benchmark::DoNotOptimize(r.data());
    });
    add(shape, "rapidjson-sax", count, a->text.size(), [a] {
        const std::vector<Plain> r = RapidSaxPath::list<Plain>(a->text);
        benchmark::DoNotOptimize(r.data());
    });
    add(shape, "simdjson", count, a->text.size(), [a] {
        // Reads the padded copy made beforehand. Throughput is still reckoned on the length of the
        // plain text, so its figure is comparable with the others.
        const std::vector<Plain> r = SimdjsonPath::list<Plain>(a->padded);
        benchmark::DoNotOptimize(r.data());
    });
    add(shape, "nlohmann", count, a->text.size(), [a] {
        const std::vector<Plain> r = NlohmannPath::list<Plain>(a->text);
        benchmark::DoNotOptimize(r.data());
    });
    // Shared because the body is copied into the map and again into the registered benchmark;
    // capturing the vector itself would duplicate as many as 10000 records for every such copy.
    auto finished = std::make_shared<const std::vector<Record>>(records);
    add(shape, "floor", count, a->text.size(), [finished] {
        const std::vector<Record> r(*finished);
        benchmark::DoNotOptimize(r.data());
    });
}

void addPayment(const Answer& answer) {
    const Answer* a = &answer;
    const velmora::PurchaseVo record = velmora::purchaseFromAnswer(a->text);
    // The record goes in as a list of one only so that its string blocks can be counted; the
    // handler being timed reads the text.
    addBridge("payment", &velmora::IAPJniWrapper::onPayment, 1, answer,
              std::vector<velmora::PurchaseVo>(1, record));
    add("payment", "rapidjson", 1, a->text.size(), [a] {
        const PlainPurchase r = RapidPath::one<PlainPurchase>(a->text);
        benchmark::DoNotOptimize(r.mItemId.data());
    });
    add("payment", "rapidjson-sax", 1, a->text.size(), [a] {
        const PlainPurchase r = RapidSaxPath::one<PlainPurchase>(a->text);
        benchmark::DoNotOptimize(r.mItemId.data());
    });
    add("payment", "simdjson", 1, a->text.size(), [a] {
        const PlainPurchase r = SimdjsonPath::one<PlainPurchase>(a->padded);
        benchmark::DoNotOptimize(r.mItemId.data());
    });
    add("payment", "nlohmann", 1, a->text.size(), [a] {
        const PlainPurchase r = NlohmannPath::one<PlainPurchase>(a->text);
        benchmark::DoNotOptimize(r.mItemId.data());
    });
    // A single record is small enough to be captured by value, so the body needs no shared pointer
    // as the lists do.
    add("payment", "floor", 1, a->text.size(), [record] {
        const velmora::PurchaseVo r(record);
        benchmark::DoNotOptimize(r.mItemId.data());
    });
}

// The parse alone (the DOM built and destroyed), to show where the time of
// the whole path goes.
void addParseOnly(std::size_t count, const Answer& answer) {
    const std::string* text = &answer.text;
    add("parse", "json98", count, text->size(), [text] {
        // The document is destroyed at the end of each run, so the time includes freeing the tree.
        // Passing its address to DoNotOptimize keeps the otherwise unused result alive.
        const json98::Json doc = json98::Json::parse(*text);
        benchmark::DoNotOptimize(&doc);
    });
    add("parse", "rapidjson", count, text->size(), [text] {
        RapidDocument doc;
        doc.Parse(text->data(), text->size());
        benchmark::DoNotOptimize(&doc);
    });
    add("parse", "nlohmann", count, text->size(), [text] {
        const nlohmann::json doc = nlohmann::json::parse(*text, nullptr, false);
        benchmark::DoNotOptimize(&doc);
    });
}

// Runs each named body (comma-separated) once for callgrind: warmed first,
// then counted, its count dumped under its name.
int countInstructions(const std::string& names) {
    // For "a,b" the comma is found at 1, giving "a" and a new start of 2; the next search finds
    // nothing, so end is 3, the name is "b" and start becomes 4, which ends the loop. A trailing
    // comma adds no empty name, but an empty name between two commas is looked up and fails.
    std::size_t start = 0;
    while (start < names.size()) {
        std::size_t end = names.find(',', start);
        end = end == std::string::npos ? names.size() : end;
        const std::string name = names.substr(start, end - start);
        start = end + 1;
        const auto found = bodies().find(name);
        // Stops at the first unknown name; counts for the names before it have already been
        // dumped.
        if (found == bodies().end()) {
            std::fprintf(stderr, "no benchmark named %s\n", name.c_str());
            return 1;
        }
        // The uncounted run lets one-time work happen first, such as building function-local
        // statics and growing simdjson's buffers.
        found->second();
        CALLGRIND_ZERO_STATS;
        // A toggle flips the current state, so the pair encloses just this run only if callgrind
        // was started with collection switched off. Outside Valgrind these macros have no effect.
        CALLGRIND_TOGGLE_COLLECT;
        found->second();
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The texts live for the whole run; benchmarks refer to them.
    static Answers answers;
    // The map keeps these sizes in ascending order, which is also the order in which the
    // benchmarks are registered below.
    for (std::size_t n : {1, 10, 100, 1000, 10000}) {
        answers.products[n] = answerOf(velmora_test::productListAnswer(n));
    }
    answers.owned = answerOf(velmora_test::ownedListAnswer(10));
    answers.payment = answerOf(velmora_test::paymentAnswer());
    answers.consume = answerOf(velmora_test::consumeAnswer(10));

    // Comes before any registration, so a disagreement ends the program without producing figures.
    if (!peersBuildTheSameRecords(answers)) {
        std::fprintf(stderr, "the libraries built different records; no benchmark is fair\n");
        return 1;
    }
    // The wrapper is given only the address, so the listener is static and stays valid through
    // every later run. The check above did not need it, as it calls the record functions directly.
    static SinkListener listener;
    velmora::IAPJniWrapper::getInstance()->setListener(&listener);

    for (const auto& entry : answers.products) {
        addList<velmora::ProductVo, PlainProduct>(
            "products", &velmora::IAPJniWrapper::onGetProducts, entry.first, entry.second);
    }
    addList<velmora::OwnedProductVo, PlainOwned>(
        "owned", &velmora::IAPJniWrapper::onGetOwnedProducts, 10, answers.owned);
    addPayment(answers.payment);
    addList<velmora::ConsumeVo, PlainConsume>(
        "consume", &velmora::IAPJniWrapper::onConsumePurchasedItems, 10, answers.consume);
    for (const auto& entry : answers.products) {
        addParseOnly(entry.first, entry.second);
    }

    // Tested after registration, because the names are looked up among the registered bodies, and
    // before Initialize, since the benchmark library would report the option as unrecognised. It
    // is accepted only as the sole argument, for example
    // --instructions=products/json98/10,payment/floor/1.
    const std::string counting = "--instructions=";
    if (argc == 2 && std::string(argv[1]).compare(0, counting.size(), counting) == 0) {
        return countInstructions(std::string(argv[1]).substr(counting.size()));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
