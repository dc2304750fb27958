/*
 * Works out which purchases to grant, consume and forget by comparing the saved ids with this
 * run's answers and, if given, the store's owned list. RunAnswers filters answers as they arrive,
 * and both reconcile forms feed them through one PlanBuilder. The plan is only computed: the saved
 * set stays unchanged, and applying the plan is left to the caller.
 */
#include "IAPReconciliation.h"

namespace velmora {

namespace {

// serialize ends each id with a newline, so an id such as "a\nb" would read back as two.
bool storable(const std::string& purchaseId) {
    return !purchaseId.empty() && purchaseId.find_first_of("\r\n") == std::string::npos;
}

// Adds a purchase to the plan once: to grant when the save does not hold it,
// to consume when it is a consumable that this run has not consumed yet.
class PlanBuilder {
  public:
    PlanBuilder(const PurchaseIdSet& grantedIds, const RunAnswers& runAnswers)
        : granted(grantedIds), run(runAnswers) {}

    void add(const BaseVo& item, const std::string& purchaseId,
             const std::string& passThroughParam) {
        // The insert comes last so that an entry rejected for its empty item id does not block a
        // later complete one with the same purchase id.
        if (!storable(purchaseId) || item.mItemId.empty() || !seen.insert(purchaseId).second) {
            return;
        }
        if (!granted.contains(purchaseId)) {
            plan.grant.push_back(
                Grant{purchaseId, item.mItemId, item.mConsumableYN, passThroughParam});
        }
        // Independent of the grant: a consumable already in the save but not yet consumed is not
        // granted again, yet still gets consumed.
        if (item.mConsumableYN && run.consumed.count(purchaseId) == 0) {
            plan.consume.push_back(purchaseId);
        }
    }

    void addPayments() {
        for (const PurchaseVo& purchase : run.payments) {
            add(purchase, purchase.mPurchaseId, purchase.mPassThroughParam);
        }
    }

    ReconciliationPlan plan;

  private:
    const PurchaseIdSet& granted;
    const RunAnswers& run;
    std::set<std::string> seen;
};

}  // namespace

bool PurchaseIdSet::contains(const std::string& purchaseId) const {
    return ids.count(purchaseId) != 0;
}

bool PurchaseIdSet::insert(const std::string& purchaseId) {
    return storable(purchaseId) && ids.insert(purchaseId).second;
}

bool PurchaseIdSet::erase(const std::string& purchaseId) {
    return ids.erase(purchaseId) != 0;
}

std::string PurchaseIdSet::serialize() const {
    std::string text;
    for (const std::string& id : ids) {
        text += id;
        text += '\n';
    }
    return text;
}

bool PurchaseIdSet::parse(const std::string& text, PurchaseIdSet& into) {
    PurchaseIdSet read;
    std::string::size_type start = 0;
    while (start < text.size()) {
        const std::string::size_type end = text.find('\n', start);
        // A last line without its newline counts as cut off: "p1\np2" fails, "p1\np2\n" gives two
        // ids, and empty text gives an empty set.
        if (end == std::string::npos) {
            return false;
        }
        const std::string id = text.substr(start, end - start);
        if (!storable(id)) {
            return false;
        }
        read.ids.insert(id);
        start = end + 1;
    }
    // Replaced only after the whole text has parsed, so a failure leaves the caller's set as it
    // was.
    into = std::move(read);
    return true;
}

void RunAnswers::payment(int code, const PurchaseVo& purchase) {
    if (code == 0 && storable(purchase.mPurchaseId) && !purchase.mItemId.empty()) {
        payments.push_back(purchase);
    }
}

void RunAnswers::consumption(int code, const std::vector<ConsumeVo>& results) {
    if (code != 0) {
        return;
    }
    for (const ConsumeVo& result : results) {
        if (result.mStatusCode == "0" && !result.mPurchaseId.empty()) {
            consumed.insert(result.mPurchaseId);
        }
    }
}

ReconciliationPlan reconcile(const PurchaseIdSet& granted, const RunAnswers& run) {
    PlanBuilder builder(granted, run);
    builder.addPayments();
    return builder.plan;
}

ReconciliationPlan reconcile(const std::vector<OwnedProductVo>& ownedList,
                             const PurchaseIdSet& granted, const RunAnswers& run) {
    PlanBuilder builder(granted, run);
    std::set<std::string> kept;
    for (const OwnedProductVo& owned : ownedList) {
        // Owned entries go in before payments, so their fields win when both carry the same id.
        builder.add(owned, owned.mPurchaseId, owned.mPassThroughParam);
        // Kept even if add skipped the entry, so an incomplete record does not make its id look
        // gone.
        kept.insert(owned.mPurchaseId);
    }
    // A payment of this run may be missing from an owned list that was read
    // before it completed, or that crossed its consumption.
    builder.addPayments();
    for (const PurchaseVo& purchase : run.payments) {
        kept.insert(purchase.mPurchaseId);
    }
    // With p1 and p2 granted, p2 owned and p3 paid in this run, only p1 is forgotten.
    for (const std::string& id : granted.all()) {
        if (kept.count(id) == 0) {
            builder.plan.forget.push_back(id);
        }
    }
    return builder.plan;
}

}  // namespace velmora
