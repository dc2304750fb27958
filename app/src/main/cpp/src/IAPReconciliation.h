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

#include <set>
#include <string>
#include <vector>

#include "IAPRecords.h"

namespace velmora {

// The purchase ids a game has granted, for its save data. Ids are the
// store's texts; one holding a line break cannot be kept.
class PurchaseIdSet {
  public:
    bool contains(const std::string& purchaseId) const;
    // False when it was there already, or is empty or holds a line break.
    bool insert(const std::string& purchaseId);
    bool erase(const std::string& purchaseId);
    std::size_t size() const { return ids.size(); }
    bool empty() const { return ids.empty(); }
    const std::set<std::string>& all() const { return ids; }

    // One id per line, in order, each line ending with '\n'.
    std::string serialize() const;
    // Reads serialize()'s text; false, leaving `into` unchanged, for any
    // other text (an empty line, a missing last line break).
    static bool parse(const std::string& text, PurchaseIdSet& into);

  private:
    std::set<std::string> ids;
};

// The answers of the game's current run that reconciliation needs. Kept in
// memory only: a payment answer never comes again after a restart (the owned
// list shows the purchase instead).
struct RunAnswers {
    // A payment answer; only a success with a purchase and an item counts.
    void payment(int code, const PurchaseVo& purchase);
    // A consumption answer; each record with status "0" was consumed.
    void consumption(int code, const std::vector<ConsumeVo>& results);

    std::vector<PurchaseVo> payments;
    std::set<std::string> consumed;
};

// One purchase to grant, from a payment answer or from the owned list.
struct Grant {
    std::string purchaseId;
    std::string itemId;
    bool consumable;
    std::string passThroughParam;
};

struct ReconciliationPlan {
    // Not granted yet: grant each once, and record its id in the same save.
    std::vector<Grant> grant;
    // Granted consumables the store still holds: consume them after that save.
    std::vector<std::string> consume;
    // Granted ids the owned list no longer holds and this run never paid:
    // the save may drop them.
    std::vector<std::string> forget;
};

// With only this run's answers (no owned list yet): what they paid for.
ReconciliationPlan reconcile(const PurchaseIdSet& granted, const RunAnswers& run);

// With an owned list answered in full (getOwnedList("all") with code 0):
// also what was paid for but never answered, or answered to a run that was
// killed before it saved. Pass no list that failed or was asked for one type.
ReconciliationPlan reconcile(const std::vector<OwnedProductVo>& ownedList,
                             const PurchaseIdSet& granted, const RunAnswers& run);

}  // namespace velmora
