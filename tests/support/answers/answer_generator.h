#pragma once

// Store answers as the Java wrapper delivers them, generated for benchmarks
// and load tests: every key the records read, realistic values (prices,
// millisecond dates, Base64 pass-through texts, URLs), some non-ASCII names
// written raw and some as \u escapes, and the compact form a Java JSON
// writer produces. Deterministic: the same arguments give the same text.

#include <cstddef>
#include <string>
#include <vector>

namespace velmora_test {

// An array of `count` product objects, as answering getProductDetails.
std::string productListAnswer(std::size_t count);

// An array of `count` owned-item objects, as answering getOwnedList.
std::string ownedListAnswer(std::size_t count);

// One payment object, as answering startPayment.
std::string paymentAnswer();

// An array of `count` consume-result objects, as answering
// consumePurchasedItems.
std::string consumeAnswer(std::size_t count);

// One answer of each kind, in the order of the wrapper's answer entry points:
// products and owned items (`listItems` each), a payment, consume results.
std::vector<std::string> oneAnswerOfEachKind(std::size_t listItems, std::size_t consumeResults);

// A product list of at least `bytes` bytes.
std::string productListOfSize(std::size_t bytes);

}  // namespace velmora_test
