// The record lists are the one description of the store's keys; the places
// outside the code that must name every key follow them. A key added to a
// list fails here, for each place that does not have it yet, until it does:
// the fuzz dictionary, the README's key table, the sandbox store's answers,
// the purchase tests' answers and the generated answers of the load tests and
// benchmarks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "IAPRecordLists.h"
#include "support/answers/answer_generator.h"

namespace velmora_test {
namespace {

#define VELMORA_KEY_OF(name, conversion) #name,

struct Record {
    const char* name;
    std::vector<std::string> ownKeys;  // BaseVo's keys are its own
    std::vector<std::string> allKeys;  // empty for BaseVo, whose keys each item record has
    const char* readmeRow;             // the README table's row, or null for the item keys
    std::function<std::string()> generatedAnswer;
};

const std::vector<Record>& records() {
    static const std::vector<Record> all = {
        {"BaseVo", {VELMORA_BASEVO_FIELDS(VELMORA_KEY_OF)}, {}, nullptr, nullptr},
        {"ProductVo",
         {VELMORA_PRODUCTVO_OWN_FIELDS(VELMORA_KEY_OF)},
         {VELMORA_PRODUCTVO_ALL_FIELDS(VELMORA_KEY_OF)},
         "products",
         [] { return productListAnswer(3); }},
        {"OwnedProductVo",
         {VELMORA_OWNEDPRODUCTVO_OWN_FIELDS(VELMORA_KEY_OF)},
         {VELMORA_OWNEDPRODUCTVO_ALL_FIELDS(VELMORA_KEY_OF)},
         "owned items",
         [] { return ownedListAnswer(3); }},
        {"PurchaseVo",
         {VELMORA_PURCHASEVO_OWN_FIELDS(VELMORA_KEY_OF)},
         {VELMORA_PURCHASEVO_ALL_FIELDS(VELMORA_KEY_OF)},
         "payment",
         [] { return paymentAnswer(); }},
        {"ConsumeVo",
         {VELMORA_CONSUMEVO_OWN_FIELDS(VELMORA_KEY_OF)},
         {VELMORA_CONSUMEVO_ALL_FIELDS(VELMORA_KEY_OF)},
         "consumption",
         [] { return consumeAnswer(3); }},
    };
    return all;
}

#undef VELMORA_KEY_OF

std::string fileText(const std::string& pathInTree) {
    std::ifstream in(std::string(VELMORA_SOURCE_ROOT) + "/" + pathInTree, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The README's key table: a record's row, or the sentence of the item keys.
std::string readmeRegion(const Record& record) {
    static const std::string readme = fileText("README.md");
    const std::string start =
        record.readmeRow ? "\n| " + std::string(record.readmeRow) + " |" : "\nThe item keys are";
    const std::size_t begin = readme.find(start);
    if (begin == std::string::npos) {
        return "";
    }
    const std::size_t end = readme.find(record.readmeRow ? "\n" : "\n\n", begin + 1);
    return readme.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// The purchase tests' hand-written answer of a record (store_answers.h):
// from its `inline constexpr` line to the next.
std::string storeAnswer(const Record& record) {
    static const std::string answers = fileText("tests/purchase/store_answers.h");
    const std::map<std::string, std::string> names = {{"ProductVo", "products"},
                                                      {"OwnedProductVo", "owned"},
                                                      {"PurchaseVo", "payment"},
                                                      {"ConsumeVo", "consumed"}};
    const auto name = names.find(record.name);
    if (name == names.end()) {
        return "";
    }
    const std::size_t begin = answers.find("const char* " + name->second + " =");
    if (begin == std::string::npos) {
        return "";
    }
    const std::size_t end = answers.find("\ninline constexpr", begin);
    return answers.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

struct Place {
    const char* name;
    // How a key stands there; %s is the key.
    const char* keyForm;
    // The README names each record's own keys, the item keys once; the
    // answers hold every key of their record.
    bool ownKeys;
    std::function<std::string(const Record&)> region;
};

const Place places[] = {
    {"fuzz/json.dict", "\"\\\"%s\\\":\"\n", false,
     [](const Record&) { return fileText("fuzz/json.dict"); }},
    {"the README's key table", "`%s`", true, readmeRegion},
    {"the sandbox store's answers (SandboxStore.java)", ".put(\"%s\",", false,
     [](const Record&) {
         return fileText("sandbox/java/com/velmora/android/sdk/iap/lib/SandboxStore.java");
     }},
    {"the purchase tests' answers (tests/purchase/store_answers.h)", "\"%s\":", false, storeAnswer},
    {"the generated answers (tests/support/answers)", "\"%s\":", false,
     [](const Record& record) {
         return record.generatedAnswer ? record.generatedAnswer() : std::string();
     }},
};

std::string formOf(const char* keyForm, const std::string& key) {
    char text[256];
    std::snprintf(text, sizeof text, keyForm, key.c_str());
    return text;
}

std::string shown(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\n'), text.end());
    return text;
}

TEST(RecordKeysTest, EveryKeyOfEveryListIsInEveryPlaceThatNamesTheKeys) {
    for (const Place& place : places) {
        for (const Record& record : records()) {
            const std::vector<std::string>& keys = place.ownKeys ? record.ownKeys : record.allKeys;
            if (keys.empty()) {
                continue;
            }
            const std::string region = place.region(record);
            ASSERT_FALSE(region.empty()) << place.name << " has no part for " << record.name;
            for (const std::string& key : keys) {
                EXPECT_NE(region.find(formOf(place.keyForm, key)), std::string::npos)
                    << record.name << "'s key " << key << " is missing from " << place.name
                    << " (looked for " << shown(formOf(place.keyForm, key)) << ")";
            }
        }
    }
}

}  // namespace
}  // namespace velmora_test
