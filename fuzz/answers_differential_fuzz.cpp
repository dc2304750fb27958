// The bridge's one-pass records against the tree's, for every answer kind:
// each input is read as a product list, an owned list, a payment and a
// consume answer. Where the one-pass path accepts an answer, its records must
// equal the tree path's in number and in every field, doubles bit for bit;
// where it declines, the bridge's records must still be the tree's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IAPAnswerRecords.h"
#include "IAPRecords.h"
#include "json98.h"

namespace {

// A record as its fields' keys and bytes, in the order of its list.
struct FieldBytes {
    std::vector<std::string> fields;

    void add(const char* key, const void* bytes, std::size_t size) {
        fields.push_back(std::string(key) + '=' +
                         std::string(static_cast<const char*>(bytes), size));
    }
    void operator()(const char* key, const std::string& v) { add(key, v.data(), v.size()); }
    void operator()(const char* key, double v) { add(key, &v, sizeof v); }
    void operator()(const char* key, std::int64_t v) { add(key, &v, sizeof v); }
    void operator()(const char* key, bool v) { add(key, &v, sizeof v); }
};

template <typename Record>
std::vector<std::string> bytesOf(const Record& record) {
    FieldBytes out;
    velmora::visitFields(record,
                         [&out](const char* key, const auto& field, auto) { out(key, field); });
    return out.fields;
}

[[noreturn]] void differ(const char* kind, const std::string& what) {
    std::fprintf(stderr, "%s: one pass and tree differ: %s\n", kind, what.c_str());
    std::abort();
}

template <typename Record>
void compare(const char* kind, const std::vector<Record>& got, const std::vector<Record>& want) {
    if (got.size() != want.size()) {
        differ(kind, "record count " + std::to_string(got.size()) + " against " +
                         std::to_string(want.size()));
    }
    for (std::size_t i = 0; i < got.size(); ++i) {
        const std::vector<std::string> a = bytesOf(got[i]);
        const std::vector<std::string> b = bytesOf(want[i]);
        for (std::size_t f = 0; f < a.size(); ++f) {
            if (a[f] != b[f]) {
                differ(kind,
                       "record " + std::to_string(i) + ", field " + b[f].substr(0, b[f].find('=')));
            }
        }
    }
}

template <typename Record>
void checkList(const char* kind, const std::string& text) {
    const std::vector<Record> tree = velmora::recordsFromTree<Record>(text);
    std::vector<Record> onePass;
    if (velmora::recordsInOnePass(text, onePass)) {
        compare(kind, onePass, tree);
    }
    compare(kind, velmora::recordsFromAnswer<Record>(text), tree);
}

void checkPayment(const std::string& text) {
    const std::vector<velmora::PurchaseVo> tree(1, velmora::purchaseFromTree(text));
    std::vector<velmora::PurchaseVo> onePass(1, velmora::PurchaseVo(json98::Json::nul_json));
    if (velmora::purchaseInOnePass(text, onePass[0])) {
        compare("payment", onePass, tree);
    }
    compare("payment", std::vector<velmora::PurchaseVo>(1, velmora::purchaseFromAnswer(text)),
            tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkList<velmora::ProductVo>("products", text);
    checkList<velmora::OwnedProductVo>("owned", text);
    checkPayment(text);
    checkList<velmora::ConsumeVo>("consume", text);
    return 0;
}
