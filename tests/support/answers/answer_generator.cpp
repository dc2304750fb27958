/*
 * Builds JSON text by indexing small fixed tables with the element's number, so a longer list
 * repeats the same rows while its ids keep counting up. The product, owned and payment builders
 * share appendBaseFields, which writes members without braces or an outer comma; its callers add
 * those. Table text goes into the JSON as it stands, so an entry must already be a valid string
 * body.
 */
#include "answer_generator.h"

#include <cstdarg>
#include <cstdio>

namespace velmora_test {

namespace {

// JSON string bodies, already escaped as the wrapper's writer would send them.
const char* const names[] = {
    "Gem Pack",         "Pack de gemmes \\u00e9dition sp\\u00e9ciale",
    "Édition spéciale", "宝石パック",
    "Кристаллы ×10",    "Starter Bundle",
    "Goldmünzen",       "Monthly Pass \\ud83d\\udc8e",
};
// This table and the next three are parallel: entry 2 is "₩1,200", "₩", "KRW" and 1200. A row must
// be added to all four, and the modulus in appendBaseFields changed with them.
const char* const priceStrings[] = {"$0.99", "0,99 €", "₩1,200", "¥160", "$4.99", "£3.49"};
const char* const currencyUnits[] = {"$", "€", "₩", "¥", "$", "£"};
const char* const currencyCodes[] = {"USD", "EUR", "KRW", "JPY", "USD", "GBP"};
const double prices[] = {0.99, 0.99, 1200, 160, 4.99, 3.49};
const char* const descriptions[] = {
    "A pouch of shiny gems.\\nUse them in the shop.",
    "Contient 100 gemmes et un \\\"bonus\\\" de bienvenue.",
    "Ежемесячная подписка: кристаллы каждый день.",
    "ゲーム内で使える宝石が入っています。",
};

template <std::size_t N>
const char* pick(const char* const (&table)[N], std::size_t i) {
    return table[i % N];
}

void appendf(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

void appendf(std::string& out, const char* format, ...) {
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    // A negative result is a formatting error and appends nothing; cast to size_t it would be a
    // huge length.
    out.append(buffer, n < 0 ? 0 : static_cast<std::size_t>(n));
}

void appendBaseFields(std::string& out, std::size_t i) {
    // Item 8 takes price row 2, name 0 and description 0, and is a consumable item, since 8 % 5 is
    // 3 and 8 % 3 is 2.
    const std::size_t c = i % 6;
    appendf(out,
            "\"mItemId\":\"com.velmora.game.item_%06zu\",\"mItemName\":\"%s %zu\","
            "\"mItemPrice\":%g,\"mItemPriceString\":\"%s\",\"mCurrencyUnit\":\"%s\","
            "\"mCurrencyCode\":\"%s\",\"mItemDesc\":\"%s\",\"mType\":\"%s\","
            "\"mConsumableYN\":\"%s\"",
            i, pick(names, i), i, prices[c], priceStrings[c], currencyUnits[c], currencyCodes[c],
            pick(descriptions, i), i % 5 == 4 ? "subscription" : "item", i % 3 == 0 ? "N" : "Y");
}

void appendPassThrough(std::string& out, std::size_t i) {
    // Base64 of a short opaque token of the game's, padded as Java encodes it.
    static const char* const tokens[] = {
        "Z2FtZS1vcmRlci0wMDAwMQ==",
        "eyJ1c2VyIjoiODgxMiIsInNsb3QiOjN9",
        "c2Vzc2lvbj1hYmNkZWY7cmV0cnk9MA==",
    };
    appendf(out, "\"mPassThroughParam\":\"%s\"", pick(tokens, i));
}

}  // namespace

std::string productListAnswer(std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) {
            out += ',';
        }
        out += '{';
        appendBaseFields(out, i);
        // The test i % 5 == 4 must stay the one that picks the type "subscription" in
        // appendBaseFields: item 4 gets a duration and a trial period, item 3 gets empty strings.
        appendf(out,
                ",\"mSubscriptionDurationUnit\":\"%s\",\"mSubscriptionDurationMultiplier\":\"%s\","
                "\"mItemImageUrl\":\"https://img.store.example/items/%06zu.png\","
                "\"mItemDownloadUrl\":\"https://dl.store.example/items/%06zu\","
                "\"mReserved1\":\"\",\"mReserved2\":\"\",\"mFreeTrialPeriod\":\"%s\"}",
                i % 5 == 4 ? "MONTH" : "", i % 5 == 4 ? "1" : "", i, i, i % 5 == 4 ? "7" : "");
    }
    out += ']';
    return out;
}

std::string ownedListAnswer(std::size_t count) {
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) {
            out += ',';
        }
        out += '{';
        appendBaseFields(out, i);
        // Purchases lie one day apart, in milliseconds: item 2 is dated 172800000 after item 0.
        appendf(out,
                ",\"mPaymentId\":\"TPAY%012zu\",\"mPurchaseId\":\"ZPUR%012zu\","
                "\"mPurchaseDate\":%llu,",
                i + 7000, i + 9000, 1712345678901ULL + i * 86400000ULL);
        appendPassThrough(out, i);
        // A subscription ends 30 days (2592000000 ms) after its own purchase date; other items
        // carry 0.
        appendf(out, ",\"mSubscriptionEndDate\":%llu}",
                i % 5 == 4 ? 1714937678901ULL + i * 86400000ULL : 0ULL);
    }
    out += ']';
    return out;
}

std::string paymentAnswer() {
    std::string out = "{";
    // Index 2 goes with the fixed ids below, which are those ownedListAnswer gives its item 2:
    // 7000 + 2 and 9000 + 2.
    appendBaseFields(out, 2);
    out +=
        ",\"mPaymentId\":\"TPAY000000007002\",\"mPurchaseId\":\"ZPUR000000009002\","
        "\"mPurchaseDate\":1712345678901,"
        "\"mVerifyUrl\":\"https://api.store.example/v1/receipts/verify?purchaseId="
        "ZPUR000000009002&token=7f3c9a1e\",";
    appendPassThrough(out, 1);
    out +=
        ",\"mItemImageUrl\":\"https://img.store.example/items/000002.png\","
        "\"mItemDownloadUrl\":\"\",\"mReserved1\":\"\",\"mReserved2\":\"\"}";
    return out;
}

std::string consumeAnswer(std::size_t count) {
    static const char* const statuses[] = {"success", "already consumed", "échec réseau"};
    std::string out = "[";
    for (std::size_t i = 0; i < count; ++i) {
        // Texts and codes both repeat every three results, so they stay paired: 0 with "success",
        // 8 with "already consumed", 9 with the third text. The purchase ids match those of
        // ownedListAnswer at the same index.
        appendf(
            out,
            "%s{\"mPurchaseId\":\"ZPUR%012zu\",\"mStatusString\":\"%s\",\"mStatusCode\":\"%zu\"}",
            i == 0 ? "" : ",", i + 9000, pick(statuses, i), i % 3 == 0 ? 0 : i % 3 + 7);
    }
    out += ']';
    return out;
}

std::string productListOfSize(std::size_t bytes) {
    const std::string one = productListAnswer(1);
    // About one element's length per product; grow until big enough.
    std::size_t count = bytes / (one.size() > 2 ? one.size() - 2 : 1) + 1;
    std::string out = productListAnswer(count);
    while (out.size() < bytes) {
        // Grows by an eighth, so few rounds are needed; the 1 keeps a count below 8 moving.
        count += count / 8 + 1;
        out = productListAnswer(count);
    }
    return out;
}

std::vector<std::string> oneAnswerOfEachKind(std::size_t listItems, std::size_t consumeResults) {
    return {productListAnswer(listItems), ownedListAnswer(listItems), paymentAnswer(),
            consumeAnswer(consumeResults)};
}

}  // namespace velmora_test
