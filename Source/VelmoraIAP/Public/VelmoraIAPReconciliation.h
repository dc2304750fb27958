#pragma once

// The reconciliation helper in the engine's form: the library's rules
// (IAPReconciliationCore.h, the same protocol as its IAPReconciliation.h)
// over the engine's records, with FString ids. Optional and header-only: it
// keeps no state and writes no file; the game keeps the granted ids in its
// own save, in the same write as the items granted.
//
//   1. grant each purchase of plan.grant and record its id in the same save;
//   2. then consume plan.consume;
//   3. on start, and after every owned list, reconcile.
//
// A paid purchase whose id the save cannot hold (empty, or with a line
// break) is in plan.unrecordable only, on every reconcile while the store
// lists it, and logged once per reconcile (a warning under VelmoraIAP_Native).
// Do not grant it unless the game records it some other way; tell the user
// and support (item, id as received), and do not consume it.

#include <string>
#include <vector>

#include "CoreMinimal.h"
#include "IAPReconciliationCore.h"
#include "VelmoraIAPRecords.h"

namespace velmora {

namespace reconciliation {

// One warning line of the plug-in's log category (VelmoraIAP_Native) for a
// paid purchase whose id the save cannot hold, with its item and its id (a
// line break shown as \n or \r).
VELMORAIAP_API void LogUnrecordablePurchase(const FString& PurchaseId, const FString& ItemId);

template <>
struct TextForm<FString> {
    using Char = TCHAR;
    static std::basic_string<TCHAR> key(const FString& text) {
        return std::basic_string<TCHAR>(*text, static_cast<std::size_t>(text.Len()));
    }
    static FString text(const std::basic_string<TCHAR>& key) {
        return FString(static_cast<int32>(key.size()), key.c_str());
    }
    static void logUnrecordable(const FString& purchaseId, const FString& itemId) {
        LogUnrecordablePurchase(purchaseId, itemId);
    }
};
}  // namespace reconciliation

// The granted ids for the save (serialize() and parse() as in the library).
using PurchaseIdSet = reconciliation::BasicPurchaseIdSet<FString>;
// This run's payment and consumption answers, in memory only.
using RunAnswers = reconciliation::BasicRunAnswers<FString, PurchaseVo, ConsumeVo>;
using Grant = reconciliation::BasicGrant<FString>;
using ReconciliationPlan = reconciliation::BasicPlan<FString>;

// With only this run's answers (no owned list yet): what they paid for.
inline ReconciliationPlan reconcile(const PurchaseIdSet& granted, const RunAnswers& run) {
    return reconciliation::reconcile(granted, run);
}

// With an owned list answered in full (GetOwnedList("all") with code 0).
inline ReconciliationPlan reconcile(const std::vector<OwnedProductVo>& ownedList,
                                    const PurchaseIdSet& granted, const RunAnswers& run) {
    return reconciliation::reconcile(ownedList, granted, run);
}

}  // namespace velmora
