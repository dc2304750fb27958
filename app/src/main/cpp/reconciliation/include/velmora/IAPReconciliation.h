#pragma once

// Exactly-once granting across duplicate and late answers, lost answers and
// restarts. The store's owned list is the truth about what was paid for; the
// game's save says what it has granted. reconcile() compares the two with
// this run's answers and says what to do; it keeps nothing and writes
// nothing. The protocol:
//
//   1. grant each purchase of plan.grant and record its id in the same
//      save (one atomic write of the items and the ids);
//   2. only then consume plan.consume;
//   3. on start, and after every owned list, reconcile again.
//
// A game killed between 1 and 2 finds the purchase granted and still owned
// on its next start, and consumes it; one killed before 1 finds it owned and
// not granted, and grants it. No step grants twice.
//
// A paid purchase whose id the save cannot hold (empty, or with a line
// break: no real store sends one, but it is paid for) is in plan.unrecordable
// and nowhere else, on every reconcile while the store lists it, and each
// such purchase is logged once per reconcile (a warning in the platform log,
// tag VelmoraIAP_Native). Grant it
// only where the game can record it some other way; otherwise tell the user
// and the game's support (item, purchase id as received), and do not consume
// it: it stays owned, so it is never lost.

#include <string>

#include "IAPReconciliationCore.h"
#include "IAPRecords.h"
#include "VelmoraIAPExport.h"

namespace velmora {

namespace reconciliation {

// One warning line in the platform log (Android's log, tag VelmoraIAP_Native)
// for a paid purchase whose id the save cannot hold, with its item and its
// id (a line break shown as \n or \r).
VELMORA_IAP_API void logUnrecordablePurchase(const std::string& purchaseId,
                                             const std::string& itemId);

template <>
struct TextForm<std::string> {
    using Char = char;
    static const std::string& key(const std::string& text) { return text; }
    static const std::string& text(const std::string& key) { return key; }
    static void logUnrecordable(const std::string& purchaseId, const std::string& itemId) {
        logUnrecordablePurchase(purchaseId, itemId);
    }
};
}  // namespace reconciliation

// The purchase ids a game has granted, for its save data: contains, insert
// (false when there already, empty or holding a line break), erase, size,
// all() in order; serialize() writes one id per line, each ending with '\n',
// and parse(text, into) reads it back (false, `into` unchanged, for any
// other text).
using PurchaseIdSet = reconciliation::BasicPurchaseIdSet<std::string>;

// The answers of the game's current run that reconciliation needs, kept in
// memory only (a payment answer never comes again after a restart; the owned
// list shows the purchase instead): payment(code, purchase) keeps a success
// with a purchase and an item, consumption(code, results) the ids whose
// status is "0".
using RunAnswers = reconciliation::BasicRunAnswers<std::string, PurchaseVo, ConsumeVo>;

// One purchase to grant (purchaseId, itemId, consumable, passThroughParam),
// and the plan: grant (record each id in the same save), consume (after that
// save), forget (ids the save may drop: their consumption was confirmed in
// this run), unrecordable (paid, with an id the save cannot hold: see
// above). An id whose confirmation was lost with a killed run stays in the
// save, a few bytes that cost nothing.
using Grant = reconciliation::BasicGrant<std::string>;
using ReconciliationPlan = reconciliation::BasicPlan<std::string>;

// With only this run's answers (no owned list yet): what they paid for.
inline ReconciliationPlan reconcile(const PurchaseIdSet& granted, const RunAnswers& run) {
    return reconciliation::reconcile(granted, run);
}

// With an owned list answered with code 0 (getOwnedList("all")): also what
// was paid for but never answered, or answered to a run that was killed
// before it saved. A list cut short only delays a grant to the next list.
inline ReconciliationPlan reconcile(const std::vector<OwnedProductVo>& ownedList,
                                    const PurchaseIdSet& granted, const RunAnswers& run) {
    return reconciliation::reconcile(ownedList, granted, run);
}

}  // namespace velmora
