// The engine form of the reconciliation: the same rules over the engine's
// records and FString ids, as a game's module uses them after a restart.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "VelmoraIAPReconciliation.h"
#include "json98.h"

namespace {

using json98::Json;

Json item(const char* purchaseId, const char* itemId, bool consumable) {
    return Json(
        std::map<std::string, Json>{{"mPurchaseId", std::string(purchaseId)},
                                    {"mItemId", std::string(itemId)},
                                    {"mConsumableYN", std::string(consumable ? "Y" : "N")}});
}

using Text = std::basic_string<TCHAR>;

std::vector<Text> texts(const std::vector<FString>& ids) {
    std::vector<Text> all;
    for (const FString& id : ids) {
        all.emplace_back(*id, static_cast<std::size_t>(id.Len()));
    }
    return all;
}

// Restarted after a crash: one purchase granted and saved but not consumed,
// one paid but never answered, one whose consumption is confirmed now, an
// unlock kept.
TEST(EngineReconciliationTest, RestartGrantsTheUnansweredAndConsumesTheSaved) {
    velmora::PurchaseIdSet granted;
    ASSERT_TRUE(velmora::PurchaseIdSet::parse(TEXT("SBX-1\nSBX-3\nSBX-9\n"), granted));
    const std::vector<velmora::OwnedProductVo> owned = {
        velmora::OwnedProductVo(item("SBX-1", "gems_100", true)),
        velmora::OwnedProductVo(item("SBX-2", "potion_fire", true)),
        velmora::OwnedProductVo(item("SBX-3", "no_ads", false)),
    };
    velmora::RunAnswers run;
    run.consumption(
        0, {velmora::ConsumeVo(Json(std::map<std::string, Json>{
               {"mPurchaseId", std::string("SBX-9")}, {"mStatusCode", std::string("0")}}))});
    const velmora::ReconciliationPlan plan = velmora::reconcile(owned, granted, run);

    ASSERT_EQ(plan.grant.size(), 1u);
    EXPECT_EQ(texts({plan.grant[0].purchaseId, plan.grant[0].itemId}),
              (std::vector<Text>{TEXT("SBX-2"), TEXT("potion_fire")}));
    EXPECT_TRUE(plan.grant[0].consumable);
    EXPECT_EQ(texts(plan.consume), (std::vector<Text>{TEXT("SBX-1"), TEXT("SBX-2")}));
    EXPECT_EQ(texts(plan.forget), (std::vector<Text>{TEXT("SBX-9")}));
}

TEST(EngineReconciliationTest, DuplicateAnswerGrantsOnceAndTheSetReadsBack) {
    velmora::PurchaseIdSet granted;
    velmora::RunAnswers run;
    const velmora::PurchaseVo purchase(item("SBX-7", "gems_100", true));
    run.payment(0, purchase);
    velmora::ReconciliationPlan plan = velmora::reconcile(granted, run);
    ASSERT_EQ(plan.grant.size(), 1u);
    EXPECT_TRUE(granted.insert(plan.grant[0].purchaseId));
    run.payment(0, purchase);  // the same answer again
    plan = velmora::reconcile(granted, run);
    EXPECT_TRUE(plan.grant.empty());
    EXPECT_EQ(texts(plan.consume), (std::vector<Text>{TEXT("SBX-7")}));

    velmora::PurchaseIdSet read;
    ASSERT_TRUE(velmora::PurchaseIdSet::parse(granted.serialize(), read));
    EXPECT_TRUE(read.contains(TEXT("SBX-7")));
    EXPECT_FALSE(velmora::PurchaseIdSet::parse(TEXT("SBX-7"), read)) << "no last line break";
}

}  // namespace
