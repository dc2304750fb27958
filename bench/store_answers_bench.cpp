// Parsing the store's answers into records: this library (the bridge's own
// answer handlers, with json98 and the records) against what a game developer
// would otherwise pick, each copying the same fields into plain structs with
// the same conversions: RapidJSON's DOM and its SAX reader, simdjson's
// On-Demand reader and nlohmann/json (one file per peer: peer_*.h, their
// records in plain_records.h). The copy floor copies finished records.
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

#include <valgrind/callgrind.h>

#include "IAPAnswerRecords.h"
#include "IAPJniWrapper.h"
#include "IAPListener.h"
#include "IAPRecords.h"
#include "allocation_counter.h"
#include "answer_generator.h"
#include "base64.h"
#include "json98.h"
#include "peer_nlohmann.h"
#include "peer_rapidjson.h"
#include "peer_simdjson.h"
#include "plain_records.h"

namespace {

using namespace velmora_bench;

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
using RapidPath = RapidDomPath<RapidDocument>;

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

// The texts of the run: each kind of answer at each size.
struct Answer {
    std::string text;
};
struct Answers {
    std::map<std::size_t, Answer> products;
    std::map<std::size_t, Answer> owned;
    Answer payment, consume;
};

Answer answerOf(std::string text) {
    return Answer{std::move(text)};
}

// Every peer must build the library's records, or the race is not fair.
template <typename Ours, typename Plain>
bool peersAgree(const std::vector<Ours>& ours, const Answer& answer) {
    return sameLists(ours, RapidPath::list<Plain>(answer.text)) &&
           sameLists(ours, RapidSaxPath::list<Plain>(answer.text)) &&
           sameLists(ours, SimdjsonPath::list<Plain>(answer.text)) &&
           sameLists(ours, NlohmannPath::list<Plain>(answer.text));
}

bool peersBuildTheSameRecords(const Answers& a) {
    const std::vector<velmora::PurchaseVo> payment(1, velmora::purchaseFromAnswer(a.payment.text));
    const std::vector<PlainPurchase> peers[] = {{RapidPath::one<PlainPurchase>(a.payment.text)},
                                                {RapidSaxPath::one<PlainPurchase>(a.payment.text)},
                                                {SimdjsonPath::one<PlainPurchase>(a.payment.text)},
                                                {NlohmannPath::one<PlainPurchase>(a.payment.text)}};
    for (const std::vector<PlainPurchase>& peer : peers) {
        if (!sameLists(payment, peer)) {
            return false;
        }
    }
    for (const auto& entry : a.products) {
        if (!peersAgree<velmora::ProductVo, PlainProduct>(
                velmora::recordsFromAnswer<velmora::ProductVo>(entry.second.text), entry.second)) {
            return false;
        }
    }
    for (const auto& entry : a.owned) {
        if (!peersAgree<velmora::OwnedProductVo, PlainOwned>(
                velmora::recordsFromAnswer<velmora::OwnedProductVo>(entry.second.text),
                entry.second)) {
            return false;
        }
    }
    return peersAgree<velmora::ConsumeVo, PlainConsume>(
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
        const std::vector<Plain> r = SimdjsonPath::list<Plain>(a->text);
        benchmark::DoNotOptimize(r.data());
    });
    add(shape, "nlohmann", count, a->text.size(), [a] {
        const std::vector<Plain> r = NlohmannPath::list<Plain>(a->text);
        benchmark::DoNotOptimize(r.data());
    });
    auto finished = std::make_shared<const std::vector<Record>>(records);
    add(shape, "floor", count, a->text.size(), [finished] {
        const std::vector<Record> r(*finished);
        benchmark::DoNotOptimize(r.data());
    });
}

void addPayment(const Answer& answer) {
    const Answer* a = &answer;
    const velmora::PurchaseVo record = velmora::purchaseFromAnswer(a->text);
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
        const PlainPurchase r = SimdjsonPath::one<PlainPurchase>(a->text);
        benchmark::DoNotOptimize(r.mItemId.data());
    });
    add("payment", "nlohmann", 1, a->text.size(), [a] {
        const PlainPurchase r = NlohmannPath::one<PlainPurchase>(a->text);
        benchmark::DoNotOptimize(r.mItemId.data());
    });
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
    for (std::size_t n : {1, 10, 100, 1000, 10000}) {
        answers.products[n] = answerOf(velmora_test::productListAnswer(n));
    }
    for (std::size_t n : {1, 10, 20}) {
        answers.owned[n] = answerOf(velmora_test::ownedListAnswer(n));
    }
    answers.payment = answerOf(velmora_test::paymentAnswer());
    answers.consume = answerOf(velmora_test::consumeAnswer(10));

    if (!peersBuildTheSameRecords(answers)) {
        std::fprintf(stderr, "the libraries built different records; no benchmark is fair\n");
        return 1;
    }
    static SinkListener listener;
    velmora::IAPJniWrapper::getInstance()->setListener(&listener);

    for (const auto& entry : answers.products) {
        addList<velmora::ProductVo, PlainProduct>(
            "products", &velmora::IAPJniWrapper::onGetProducts, entry.first, entry.second);
    }
    for (const auto& entry : answers.owned) {
        addList<velmora::OwnedProductVo, PlainOwned>(
            "owned", &velmora::IAPJniWrapper::onGetOwnedProducts, entry.first, entry.second);
    }
    addPayment(answers.payment);
    addList<velmora::ConsumeVo, PlainConsume>(
        "consume", &velmora::IAPJniWrapper::onConsumePurchasedItems, 10, answers.consume);
    for (const auto& entry : answers.products) {
        addParseOnly(entry.first, entry.second);
    }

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
