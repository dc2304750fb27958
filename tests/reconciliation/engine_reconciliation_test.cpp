// The engine form of the reconciliation: the same rules over the engine's
// records and FString ids, as a game's module uses them after a restart.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "StandIn/CoreStandIn.h"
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

// Paid purchases whose ids the save cannot hold, one both listed and
// answered: each in plan.unrecordable once, never granted or consumed, and
// one warning under the plug-in's category for each, per plan.
TEST(EngineReconciliationTest, ReportsAndLogsEachUnrecordablePurchaseOnce) {
    const std::vector<velmora::OwnedProductVo> owned = {
        velmora::OwnedProductVo(item("", "gems_100", true)),
        velmora::OwnedProductVo(item("SBX-\n7", "no_ads", false)),
        velmora::OwnedProductVo(item("SBX-1", "gems_100", true)),
    };
    velmora::RunAnswers run;
    run.payment(0, velmora::PurchaseVo(item("SBX-\n7", "no_ads", false)));
    run.payment(0, velmora::PurchaseVo(item("SBX-\r8", "potion_fire", true)));
    for (int round = 0; round < 2; ++round) {
        const CoreStandIn::FScopedLogCapture capture;
        const velmora::ReconciliationPlan plan =
            velmora::reconcile(owned, velmora::PurchaseIdSet(), run);
        std::vector<FString> reported;
        for (const velmora::Grant& g : plan.unrecordable) {
            reported.push_back(g.purchaseId);
        }
        EXPECT_EQ(texts(reported), (std::vector<Text>{TEXT(""), TEXT("SBX-\n7"), TEXT("SBX-\r8")}));
        ASSERT_EQ(plan.grant.size(), 1u);
        EXPECT_EQ(texts(plan.consume), (std::vector<Text>{TEXT("SBX-1")}));

        const std::vector<CoreStandIn::FLogLine> lines = capture.Lines();
        ASSERT_EQ(lines.size(), 3u);
        const Text said[] = {TEXT("purchase id \"\" cannot"),
                             TEXT("purchase id \"SBX-\\n7\" cannot"),
                             TEXT("purchase id \"SBX-\\r8\" cannot")};
        for (std::size_t i = 0; i < 3; ++i) {
            const Text text(*lines[i].Text, static_cast<std::size_t>(lines[i].Text.Len()));
            EXPECT_NE(text.find(said[i]), Text::npos) << i;
            EXPECT_EQ(texts({lines[i].Category}), (std::vector<Text>{TEXT("VelmoraIAP_Native")}));
            EXPECT_EQ(lines[i].Verbosity, ELogVerbosity::Warning);
        }
    }
}

}  // namespace
