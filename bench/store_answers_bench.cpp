// Parsing the store's answers into records: this library (the bridge's own
// answer handlers, with json98 and the records) against what a game developer
// would otherwise pick, RapidJSON and nlohmann/json, each parsing to its DOM
// and copying the same fields into plain structs with the same conversions.
//
// Reported per benchmark: bytes per second of answer text, and the heap
// allocations per answer (calls, and bytes allocated per input byte).

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include "IAPAnswerRecords.h"
#include "IAPJniWrapper.h"
#include "IAPListener.h"
#include "IAPRecords.h"
#include "allocation_counter.h"
#include "base64.h"
#include "json98.h"
#include "answer_generator.h"

namespace {

// The peers' records: the same fields as the library's, filled the same way
// (the flag from "Y", integers truncated, the pass-through decoded).
struct PlainBase {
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

double textBlocks(const std::string& text, std::size_t inlineCapacity) {
    return text.size() > inlineCapacity ? 1 : 0;
}

template <typename Other>
double textBlocks(const Other&, std::size_t) {
    return 0;
}

// Toward zero at 64 bits; NaN and out of range give the smallest value.
std::int64_t truncated(double d) {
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
    r.mConsumableYN = Reader::text(item, "mConsumableYN") == "Y";
}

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
    r.mPassThroughParam = base64_decode(Reader::text(item, "mPassThroughParam"));
    r.mItemImageUrl = Reader::text(item, "mItemImageUrl");
    r.mItemDownloadUrl = Reader::text(item, "mItemDownloadUrl");
    r.mReserved1 = Reader::text(item, "mReserved1");
    r.mReserved2 = Reader::text(item, "mReserved2");
}

// RapidJSON's allocations go through malloc; route them through the counter.
class CountingRapidAllocator {
  public:
    static const bool kNeedFree = true;
    void* Malloc(size_t size) { return size ? velmora_bench::countedMalloc(size) : nullptr; }
    void* Realloc(void* pointer, size_t, size_t newSize) {
        if (newSize == 0) {
            velmora_bench::countedFree(pointer);
            return nullptr;
        }
        return velmora_bench::countedRealloc(pointer, newSize);
    }
    static void Free(void* pointer) { velmora_bench::countedFree(pointer); }
};

using RapidDocument =
    rapidjson::GenericDocument<rapidjson::UTF8<>,
                               rapidjson::MemoryPoolAllocator<CountingRapidAllocator>,
                               CountingRapidAllocator>;
using RapidValue = RapidDocument::ValueType;

struct RapidReader {
    static std::string text(const RapidValue& item, const char* key) {
        if (!item.IsObject()) {
            return std::string();
        }
        const auto it = item.FindMember(key);
        if (it == item.MemberEnd() || !it->value.IsString()) {
            return std::string();
        }
        return std::string(it->value.GetString(), it->value.GetStringLength());
    }
    static double number(const RapidValue& item, const char* key) {
        if (!item.IsObject()) {
            return 0.0;
        }
        const auto it = item.FindMember(key);
        return it != item.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : 0.0;
    }
};

struct NlohmannReader {
    static std::string text(const nlohmann::json& item, const char* key) {
        if (!item.is_object()) {
            return std::string();
        }
        const auto it = item.find(key);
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
        fill<RapidReader>(record, static_cast<const RapidValue&>(doc));
        return record;
    }
};

struct NlohmannPath {
    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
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

// The peers must build what the library builds, or the race is not fair.
// Prices compare at float precision: json98 reads fractions as floats.
bool sameBase(const velmora::BaseVo& a, const PlainBase& b) {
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

class CopyingListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&,
                       const std::vector<velmora::ProductVo>& records) override {
        products = records;
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& records) override {
        owned = records;
    }
    void onPayment(int, const std::string&, const velmora::PurchaseVo& record) override {
        payment.assign(1, record);
    }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}

    std::vector<velmora::ProductVo> products;
    std::vector<velmora::OwnedProductVo> owned;
    std::vector<velmora::PurchaseVo> payment;
};

bool peersBuildTheSameRecords(const std::string& products, const std::string& owned,
                              const std::string& payment) {
    CopyingListener copies;
    velmora::IAPJniWrapper* const bridge = velmora::IAPJniWrapper::getInstance();
    bridge->setListener(&copies);
    bridge->onGetProducts(0, "", products);
    bridge->onGetOwnedProducts(0, "", owned);
    bridge->onPayment(0, "", payment);
    bridge->removeListener();
    const std::vector<PlainPurchase> rapidPayment(1, RapidPath::one<PlainPurchase>(payment));
    const std::vector<PlainPurchase> nlohmannPayment(1, NlohmannPath::one<PlainPurchase>(payment));
    return sameLists(copies.products, RapidPath::list<PlainProduct>(products)) &&
           sameLists(copies.products, NlohmannPath::list<PlainProduct>(products)) &&
           sameLists(copies.owned, RapidPath::list<PlainOwned>(owned)) &&
           sameLists(copies.owned, NlohmannPath::list<PlainOwned>(owned)) &&
           sameLists(copies.payment, rapidPayment) && sameLists(copies.payment, nlohmannPayment);
}

template <typename Run>
void measure(benchmark::State& state, const std::string& text, Run run) {
    const velmora_bench::AllocationCount before = velmora_bench::allocationsSoFar();
    for (auto _ : state) {
        run();
        benchmark::ClobberMemory();
    }
    const velmora_bench::AllocationCount after = velmora_bench::allocationsSoFar();
    const double iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["input_bytes"] = static_cast<double>(text.size());
    state.counters["allocs"] = static_cast<double>(after.calls - before.calls) / iterations;
    state.counters["alloc_bytes_per_byte"] =
        static_cast<double>(after.bytes - before.bytes) / (iterations * text.size());
}

using Handler = void (velmora::IAPJniWrapper::*)(int, const std::string&, const std::string&);

// The heap blocks the records' own strings need: one per text longer than a
// string holds inline. Nothing builds records with fewer.
template <typename Record>
double stringBlocksOf(const std::vector<Record>& records) {
    const std::size_t inlineCapacity = std::string().capacity();
    double blocks = 0;
    for (const Record& record : records) {
        velmora::visitFields(record, [&](const char*, const auto& field, auto) {
            blocks += textBlocks(field, inlineCapacity);
        });
    }
    return blocks;
}

// Benchmarks are named shape/library/count, which the plot script reads.
std::string nameOf(const char* shape, const char* library, std::size_t count) {
    return std::string(shape) + "/" + library + "/" + std::to_string(count);
}

void registerBridge(const char* shape, Handler handler, std::size_t count, const std::string& text,
                    double stringBlocks) {
    benchmark::RegisterBenchmark(
        nameOf(shape, "json98", count).c_str(),
        [handler, &text, stringBlocks](benchmark::State& state) {
            velmora::IAPJniWrapper* const bridge = velmora::IAPJniWrapper::getInstance();
            const std::string first = "ok";
            measure(state, text, [&] { (bridge->*handler)(0, first, text); });
            state.counters["string_blocks"] = stringBlocks;
        });
}

// The tree path alone (Json::parse and one record per element), which the
// bridge takes only for answers that do not parse cleanly: where the time
// went before the one-pass path.
template <typename Record>
void registerTreePath(const char* shape, std::size_t count, const std::string& text) {
    benchmark::RegisterBenchmark(
        nameOf(shape, "json98-tree", count).c_str(), [&text](benchmark::State& state) {
            measure(state, text, [&text] {
                const std::vector<Record> records = velmora::recordsFromTree<Record>(text);
                benchmark::DoNotOptimize(records.data());
            });
        });
}

template <typename Path, typename Record>
void registerList(const char* shape, const char* library, std::size_t count,
                  const std::string& text) {
    benchmark::RegisterBenchmark(
        nameOf(shape, library, count).c_str(), [&text](benchmark::State& state) {
            measure(state, text, [&text] {
                const std::vector<Record> records = Path::template list<Record>(text);
                benchmark::DoNotOptimize(records.data());
            });
        });
}

template <typename Path, typename Record>
void registerOne(const char* shape, const char* library, const std::string& text) {
    benchmark::RegisterBenchmark(nameOf(shape, library, 1).c_str(),
                                 [&text](benchmark::State& state) {
                                     measure(state, text, [&text] {
                                         const Record record = Path::template one<Record>(text);
                                         benchmark::DoNotOptimize(record.mItemId.data());
                                     });
                                 });
}

// The parse alone (the DOM built and destroyed), to show where the time of
// the whole path goes.
void registerParseOnly(std::size_t count, const std::string& text) {
    benchmark::RegisterBenchmark(nameOf("parse", "json98", count).c_str(),
                                 [&text](benchmark::State& state) {
                                     measure(state, text, [&text] {
                                         const json98::Json doc = json98::Json::parse(text);
                                         benchmark::DoNotOptimize(&doc);
                                     });
                                 });
    benchmark::RegisterBenchmark(nameOf("parse", "rapidjson", count).c_str(),
                                 [&text](benchmark::State& state) {
                                     measure(state, text, [&text] {
                                         RapidDocument doc;
                                         doc.Parse(text.data(), text.size());
                                         benchmark::DoNotOptimize(&doc);
                                     });
                                 });
    benchmark::RegisterBenchmark(
        nameOf("parse", "nlohmann", count).c_str(), [&text](benchmark::State& state) {
            measure(state, text, [&text] {
                const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
                benchmark::DoNotOptimize(&doc);
            });
        });
}

}  // namespace

int main(int argc, char** argv) {
    // The texts live for the whole run; benchmarks refer to them.
    static std::map<std::size_t, std::string> products;
    for (std::size_t n : {1, 10, 100, 1000}) {
        products[n] = velmora_test::productListAnswer(n);
    }
    static const std::string owned = velmora_test::ownedListAnswer(10);
    static const std::string payment = velmora_test::paymentAnswer();

    if (!peersBuildTheSameRecords(products[100], owned, payment)) {
        std::fprintf(stderr, "the libraries built different records; no benchmark is fair\n");
        return 1;
    }
    static SinkListener listener;
    velmora::IAPJniWrapper::getInstance()->setListener(&listener);

    for (const auto& entry : products) {
        registerBridge(
            "products", &velmora::IAPJniWrapper::onGetProducts, entry.first, entry.second,
            stringBlocksOf(velmora::recordsFromAnswer<velmora::ProductVo>(entry.second)));
        registerTreePath<velmora::ProductVo>("products", entry.first, entry.second);
        registerList<RapidPath, PlainProduct>("products", "rapidjson", entry.first, entry.second);
        registerList<NlohmannPath, PlainProduct>("products", "nlohmann", entry.first, entry.second);
    }
    registerBridge("owned", &velmora::IAPJniWrapper::onGetOwnedProducts, 10, owned,
                   stringBlocksOf(velmora::recordsFromAnswer<velmora::OwnedProductVo>(owned)));
    registerList<RapidPath, PlainOwned>("owned", "rapidjson", 10, owned);
    registerList<NlohmannPath, PlainOwned>("owned", "nlohmann", 10, owned);
    registerBridge(
        "payment", &velmora::IAPJniWrapper::onPayment, 1, payment,
        stringBlocksOf(std::vector<velmora::PurchaseVo>(1, velmora::purchaseFromAnswer(payment))));
    registerOne<RapidPath, PlainPurchase>("payment", "rapidjson", payment);
    registerOne<NlohmannPath, PlainPurchase>("payment", "nlohmann", payment);
    for (const auto& entry : products) {
        registerParseOnly(entry.first, entry.second);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
