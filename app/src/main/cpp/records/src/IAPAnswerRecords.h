#pragma once

// The records of one store answer, as the bridge hands them to its listener.
//
// The tree path is the definition: Json::parse, then one record per array
// element for the three list answers, or one record from the top-level value
// for the payment. A list answer that is not an array gives no records; a
// payment answer that is not an object gives a record at its missing-key
// values.
//
// The one-pass path reads the same records straight from the text, with
// json98's reader and the records' field tables, and builds no tree. It
// declines an answer it cannot read that way (a text that fails to parse or
// has text after its value), and such an answer goes the tree path.
//
// Plain functions of their arguments: any thread may call them at any time.
// Only running out of memory ends them early, with the standard allocation
// exception.

#include <string>
#include <vector>

#include "IAPRecords.h"

namespace velmora {

// Record is ProductVo, OwnedProductVo or ConsumeVo.
template <typename Record>
std::vector<Record> recordsFromAnswer(const std::string& json);
PurchaseVo purchaseFromAnswer(const std::string& json);

// The tree path alone.
template <typename Record>
std::vector<Record> recordsFromTree(const std::string& json);
PurchaseVo purchaseFromTree(const std::string& json);

// The one-pass path alone: true with the answer's records in the list, or
// with every field of the payment record set; false when the answer must go
// the tree path, the list or record then holding nothing of use. The
// records of a list that held some already (one kept from an answer
// before) are built in its elements, whose texts keep their storage; the
// elements left over are dropped.
template <typename Record>
bool recordsInOnePass(const std::string& json, std::vector<Record>& records);
bool purchaseInOnePass(const std::string& json, PurchaseVo& purchase);

// The payment read into `purchase`, whatever it held: the same record as
// purchaseFromAnswer, with each text kept in the storage it had where the
// answer's fits, so that a record kept from one payment to the next
// allocates nothing for its texts in steady state.
void readPurchaseInto(const std::string& json, PurchaseVo& purchase);
// A record at its missing-key values, with nothing of its texts' storage
// kept (for a kept record's first use, and to give its storage back).
PurchaseVo blankPurchase();

}  // namespace velmora
