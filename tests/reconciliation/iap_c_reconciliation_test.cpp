// The reconciliation's C form against the C++ one: the same answers' texts
// and saved ids, the same plan, for each case of a run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IAPAnswerRecords.h"
#include "IAPCReconciliation.h"
#include "IAPReconciliation.h"

namespace {

struct Answer {
    int code;
    const char* json;
};

struct Case {
    const char* name;
    const char* owned;  // null: no owned list
    std::vector<const char*> granted;
    std::vector<Answer> payments;
    std::vector<Answer> consumptions;
};

void PrintTo(const Case& row, std::ostream* out) {
    *out << row.name;
}

const char* const gems41 =
    R"({"mItemId":"gems_100","mConsumableYN":"Y","mPurchaseId":"SBX-41","mPassThroughParam":"cDE="})";
const char* const noAds42 = R"({"mItemId":"no_ads","mConsumableYN":"N","mPurchaseId":"SBX-42"})";

std::string list(std::initializer_list<const char*> items) {
    std::string text = "[";
    for (const char* item : items) {
        text += (text.size() > 1 ? "," : "") + std::string(item);
    }
    return text + "]";
}

const std::string ownedBoth = list({gems41, noAds42});
const std::string ownedNone = "[]";

class CReconciliationTest : public ::testing::TestWithParam<Case> {};

TEST_P(CReconciliationTest, GivesThePlanOfReconcile) {
    const Case& row = GetParam();
    velmora::PurchaseIdSet granted;
    for (const char* id : row.granted) {
        granted.insert(id);
    }
    velmora::RunAnswers run;
    VelmoraIAPRunAnswers* cRun = VelmoraIAP_createRunAnswers();
    ASSERT_NE(cRun, nullptr);
    for (const Answer& answer : row.payments) {
        run.payment(answer.code, velmora::purchaseFromAnswer(answer.json));
        ASSERT_EQ(VelmoraIAP_addPaymentAnswer(cRun, answer.code, answer.json,
                                              std::string(answer.json).size()),
                  1);
    }
    for (const Answer& answer : row.consumptions) {
        run.consumption(answer.code, velmora::recordsFromAnswer<velmora::ConsumeVo>(answer.json));
        ASSERT_EQ(VelmoraIAP_addConsumptionAnswer(cRun, answer.code, answer.json,
                                                  std::string(answer.json).size()),
                  1);
    }
    const velmora::ReconciliationPlan expected =
        row.owned == nullptr
            ? velmora::reconcile(granted, run)
            : velmora::reconcile(velmora::recordsFromAnswer<velmora::OwnedProductVo>(row.owned),
                                 granted, run);
    VelmoraIAPPlan plan;
    ASSERT_EQ(
        VelmoraIAP_reconcile(row.owned, row.owned == nullptr ? 0 : std::string(row.owned).size(),
                             row.granted.data(), row.granted.size(), cRun, &plan),
        1);
    ASSERT_EQ(plan.grantCount, expected.grant.size());
    for (size_t i = 0; i < plan.grantCount; ++i) {
        EXPECT_EQ(plan.grant[i].purchaseId, expected.grant[i].purchaseId);
        EXPECT_EQ(plan.grant[i].itemId, expected.grant[i].itemId);
        EXPECT_EQ(plan.grant[i].consumable != 0, expected.grant[i].consumable);
        EXPECT_EQ(std::string(plan.grant[i].passThroughParam, plan.grant[i].passThroughParamSize),
                  expected.grant[i].passThroughParam);
    }
    EXPECT_EQ(std::vector<std::string>(plan.consume, plan.consume + plan.consumeCount),
              expected.consume);
    EXPECT_EQ(std::vector<std::string>(plan.forget, plan.forget + plan.forgetCount),
              expected.forget);
    VelmoraIAP_freePlan(&plan);
    EXPECT_EQ(plan.storage, nullptr);
    EXPECT_EQ(plan.grantCount, 0u);
    VelmoraIAP_freePlan(&plan);  // an emptied plan is ignored
    VelmoraIAP_destroyRunAnswers(cRun);
}

const char* const consumed41 = R"([{"mPurchaseId":"SBX-41","mStatusCode":"0"}])";

INSTANTIATE_TEST_SUITE_P(
    Runs, CReconciliationTest,
    ::testing::Values(
        Case{"RestartFindsBothUngranted", ownedBoth.c_str(), {}, {}, {}},
        Case{"RestartFindsTheConsumableGrantedButOwned", ownedBoth.c_str(), {"SBX-41"}, {}, {}},
        Case{"PaymentAnswerAlone", nullptr, {}, {{0, gems41}}, {}},
        Case{"DuplicatePaymentAnswer", nullptr, {}, {{0, gems41}, {0, gems41}}, {}},
        Case{"FailedPaymentGrantsNothing", nullptr, {}, {{-1020, gems41}}, {}},
        Case{"MalformedPaymentGrantsNothing", nullptr, {}, {{0, "{\"mItemId\":\"ge"}}, {}},
        Case{"ConfirmedConsumptionIsForgotten",
             ownedNone.c_str(),
             {"SBX-41", "SBX-42"},
             {},
             {{0, consumed41}}},
        Case{"AFailedConsumptionConfirmsNothing",
             ownedBoth.c_str(),
             {"SBX-41"},
             {},
             {{-1020, consumed41}}},
        Case{"UnstorableSavedIdsAreNoIds", ownedBoth.c_str(), {"", "SBX-41\n"}, {}, {}},
        Case{"AMalformedOwnedListReadsAsEmpty", "[{\"mItemId\":", {"SBX-41"}, {{0, gems41}}, {}}),
    [](const ::testing::TestParamInfo<Case>& row) { return std::string(row.param.name); });

TEST(CReconciliationTest, NullArgumentsAreRefusedOrIgnored) {
    EXPECT_EQ(VelmoraIAP_reconcile(nullptr, 0, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(VelmoraIAP_addPaymentAnswer(nullptr, 0, gems41, 3), 0);
    EXPECT_EQ(VelmoraIAP_addConsumptionAnswer(nullptr, 0, consumed41, 3), 0);
    VelmoraIAPPlan plan;
    ASSERT_EQ(VelmoraIAP_reconcile(ownedBoth.c_str(), ownedBoth.size(), nullptr, 5, nullptr, &plan),
              1);
    EXPECT_EQ(plan.grantCount, 2u);
    VelmoraIAP_freePlan(&plan);
    VelmoraIAP_freePlan(nullptr);
    VelmoraIAP_destroyRunAnswers(nullptr);
}

}  // namespace
