#pragma once
// IWYU pragma: private, include "IAPReconciliation.h"

// The reconciliation for both record forms: the library's (std::string
// texts) and the engine module's (FString). A form gives its text type and
// how a text becomes a standard string of its characters and back; the
// rules are written once, here. See IAPReconciliation.h for the protocol.

#include <set>
#include <string>
#include <vector>

namespace velmora {
namespace reconciliation {

// TextForm<Text> has: using Char; static std::basic_string<Char> key(const
// Text&); static Text text(const std::basic_string<Char>&); static void
// logUnrecordable(const Text& purchaseId, const Text& itemId), which writes
// the form's log line for a paid purchase the save cannot hold.
template <typename Text>
struct TextForm;

template <typename Text>
class BasicPurchaseIdSet {
    using Form = TextForm<Text>;
    using Key = std::basic_string<typename Form::Char>;

  public:
    bool contains(const Text& purchaseId) const { return ids.count(Form::key(purchaseId)) != 0; }
    // False when it was there already, or is empty or holds a line break.
    bool insert(const Text& purchaseId) {
        const Key key = Form::key(purchaseId);
        return storable(key) && ids.insert(key).second;
    }
    bool erase(const Text& purchaseId) { return ids.erase(Form::key(purchaseId)) != 0; }
    std::size_t size() const { return ids.size(); }
    bool empty() const { return ids.empty(); }
    // The ids in order.
    std::vector<Text> all() const {
        std::vector<Text> texts;
        for (const Key& id : ids) {
            texts.push_back(Form::text(id));
        }
        return texts;
    }

    // One id per line, in order, each line ending with '\n'.
    Text serialize() const {
        Key text;
        for (const Key& id : ids) {
            text += id;
            text += static_cast<typename Form::Char>('\n');
        }
        return Form::text(text);
    }
    // Reads serialize()'s text; false, leaving `into` unchanged, for any
    // other text (an empty line, a missing last line break).
    static bool parse(const Text& serialized, BasicPurchaseIdSet& into) {
        const Key text = Form::key(serialized);
        BasicPurchaseIdSet read;
        typename Key::size_type start = 0;
        while (start < text.size()) {
            const typename Key::size_type end =
                text.find(static_cast<typename Form::Char>('\n'), start);
            if (end == Key::npos) {
                return false;
            }
            const Key id = text.substr(start, end - start);
            if (!storable(id)) {
                return false;
            }
            read.ids.insert(id);
            start = end + 1;
        }
        into = read;
        return true;
    }

    static bool storable(const Key& id) {
        for (const auto c : id) {
            if (c == static_cast<typename Form::Char>('\n') ||
                c == static_cast<typename Form::Char>('\r')) {
                return false;
            }
        }
        return !id.empty();
    }

  private:
    std::set<Key> ids;
};

// One purchase to grant, from a payment answer or from the owned list.
template <typename Text>
struct BasicGrant {
    Text purchaseId;
    Text itemId;
    bool consumable;
    Text passThroughParam;
};

template <typename Text>
struct BasicPlan {
    // Not granted yet: grant each once, and record its id in the same save.
    std::vector<BasicGrant<Text>> grant;
    // Granted consumables the store still holds: consume them after that save.
    std::vector<Text> consume;
    // Granted ids whose consumption the store confirmed in this run: it
    // lists them no more, and the save may drop them. Only a confirmation
    // counts, since an owned list that was cut short reads as a short list.
    std::vector<Text> forget;
    // Paid purchases whose id the save cannot hold (empty, or with a line
    // break), in none of the lists above: granting one without recording it
    // would grant it again on every start. Reported on every reconcile while
    // the store lists them, so that no paid purchase goes unseen, and each
    // logged once per reconcile (the form's log: the platform log, or the
    // engine's under the plug-in's category).
    std::vector<BasicGrant<Text>> unrecordable;
};

// The answers of the game's current run that reconciliation needs.
template <typename Text, typename Purchase, typename Consume>
struct BasicRunAnswers {
    using Form = TextForm<Text>;

    // A payment answer; only a success with an item counts (one whose id
    // the save cannot hold included: the plan reports it).
    void payment(int code, const Purchase& purchase) {
        if (code == 0 && !Form::key(purchase.mItemId).empty()) {
            payments.push_back(purchase);
        }
    }
    // A consumption answer; each record with status "0" was consumed.
    void consumption(int code, const std::vector<Consume>& results) {
        if (code != 0) {
            return;
        }
        const std::basic_string<typename Form::Char> success(1,
                                                             static_cast<typename Form::Char>('0'));
        for (const Consume& result : results) {
            if (Form::key(result.mStatusCode) == success) {
                consumed.insert(result.mPurchaseId);
            }
        }
    }

    std::vector<Purchase> payments;
    BasicPurchaseIdSet<Text> consumed;
};

// Adds a purchase to the plan once: to grant when the save does not hold it
// (and it was not consumed, which only a granted purchase is), to consume
// when it is a consumable that this run has not consumed yet.
template <typename Text, typename Purchase, typename Consume>
class PlanBuilder {
    using Form = TextForm<Text>;

  public:
    PlanBuilder(const BasicPurchaseIdSet<Text>& grantedIds,
                const BasicRunAnswers<Text, Purchase, Consume>& runAnswers)
        : granted(grantedIds), run(runAnswers) {}

    template <typename Item>
    void add(const Item& item) {
        if (Form::key(item.mItemId).empty()) {
            return;
        }
        if (!BasicPurchaseIdSet<Text>::storable(Form::key(item.mPurchaseId))) {
            addUnrecordable(item);
            return;
        }
        if (!seen.insert(item.mPurchaseId)) {
            return;
        }
        if (!granted.contains(item.mPurchaseId) && !run.consumed.contains(item.mPurchaseId)) {
            plan.grant.push_back(BasicGrant<Text>{item.mPurchaseId, item.mItemId,
                                                  item.mConsumableYN, item.mPassThroughParam});
        }
        if (item.mConsumableYN && !run.consumed.contains(item.mPurchaseId)) {
            plan.consume.push_back(item.mPurchaseId);
        }
    }

    void addPayments() {
        for (const Purchase& purchase : run.payments) {
            add(purchase);
        }
    }

    void forgetConsumed() {
        for (const Text& id : granted.all()) {
            if (run.consumed.contains(id)) {
                plan.forget.push_back(id);
            }
        }
    }

    BasicPlan<Text> plan;

  private:
    // Once each, by id, and logged once per plan; an owned list and a
    // payment may both hold it.
    template <typename Item>
    void addUnrecordable(const Item& item) {
        const auto id = Form::key(item.mPurchaseId);
        for (const BasicGrant<Text>& reported : plan.unrecordable) {
            if (Form::key(reported.purchaseId) == id) {
                return;
            }
        }
        plan.unrecordable.push_back(BasicGrant<Text>{item.mPurchaseId, item.mItemId,
                                                     item.mConsumableYN, item.mPassThroughParam});
        Form::logUnrecordable(item.mPurchaseId, item.mItemId);
    }

    const BasicPurchaseIdSet<Text>& granted;
    const BasicRunAnswers<Text, Purchase, Consume>& run;
    BasicPurchaseIdSet<Text> seen;
};

template <typename Text, typename Purchase, typename Consume>
BasicPlan<Text> reconcile(const BasicPurchaseIdSet<Text>& granted,
                          const BasicRunAnswers<Text, Purchase, Consume>& run) {
    PlanBuilder<Text, Purchase, Consume> builder(granted, run);
    builder.addPayments();
    builder.forgetConsumed();
    return builder.plan;
}

template <typename Text, typename Owned, typename Purchase, typename Consume>
BasicPlan<Text> reconcile(const std::vector<Owned>& ownedList,
                          const BasicPurchaseIdSet<Text>& granted,
                          const BasicRunAnswers<Text, Purchase, Consume>& run) {
    PlanBuilder<Text, Purchase, Consume> builder(granted, run);
    for (const Owned& owned : ownedList) {
        builder.add(owned);
    }
    // A payment of this run may be missing from an owned list that was read
    // before it completed.
    builder.addPayments();
    builder.forgetConsumed();
    return builder.plan;
}

}  // namespace reconciliation
}  // namespace velmora
