// What a game must grant, consume and may forget, told by reconcile() from
// the owned list, the ids its save holds and the answers of its run: the
// cases a game meets across duplicates, late and lost answers and restarts.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "IAPReconciliation.h"
#if !defined(_WIN32)
// The platform log's stand-in (the Windows build has none: its lines go to
// stderr there).
#include <android/log.h>

#include "android_log_capture.h"
#endif
#include "json98.h"

namespace {

using velmora::OwnedProductVo;
using velmora::PurchaseIdSet;
using velmora::PurchaseVo;
using velmora::RunAnswers;

// A purchase as the store lists or answers it: "SBX-1 gems_100 C" is a
// consumable, "SBX-2 no_ads N" is not.
struct P {
    const char* id;
    const char* item;
    bool consumable;
};

std::map<std::string, json98::Json> fields(const P& p) {
    return {{"mPurchaseId", std::string(p.id)},
            {"mItemId", std::string(p.item)},
            {"mConsumableYN", std::string(p.consumable ? "Y" : "N")},
            {"mType", std::string("item")}};
}

PurchaseIdSet ids(const std::vector<std::string>& list) {
    PurchaseIdSet set;
    for (const std::string& id : list) {
        set.insert(id);
    }
    return set;
}

const P gems1{"SBX-1", "gems_100", true};
const P gems2{"SBX-2", "gems_100", true};
const P noAds{"SBX-3", "no_ads", false};
const P vip{"SBX-4", "vip_monthly", false};

struct Case {
    const char* situation;
    bool haveOwnedList;
    std::vector<P> owned;
    std::vector<std::string> granted;   // in the save
    std::vector<P> paid;                // payment answers of this run (code 0)
    std::vector<std::string> consumed;  // consumption answers of this run (status "0")
    std::vector<std::string> grant;
    std::vector<std::string> consume;
    std::vector<std::string> forget;
};

// GoogleTest would print the row's bytes, padding included.
void PrintTo(const Case& row, std::ostream* out) {
    *out << row.situation;
}

class ReconcileTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReconcileTest, SaysWhatToGrantConsumeAndForget) {
    const Case& c = GetParam();
    RunAnswers run;
    for (const P& p : c.paid) {
        run.payment(0, PurchaseVo(json98::Json(fields(p))));
    }
    std::vector<velmora::ConsumeVo> results;
    for (const std::string& id : c.consumed) {
        results.emplace_back(json98::Json(std::map<std::string, json98::Json>{
            {"mPurchaseId", id}, {"mStatusCode", std::string("0")}}));
    }
    run.consumption(0, results);
    std::vector<OwnedProductVo> owned;
    for (const P& p : c.owned) {
        owned.emplace_back(json98::Json(fields(p)));
    }
    const PurchaseIdSet granted = ids(c.granted);

    const velmora::ReconciliationPlan plan = c.haveOwnedList
                                                 ? velmora::reconcile(owned, granted, run)
                                                 : velmora::reconcile(granted, run);
    std::vector<std::string> grantIds;
    for (const velmora::Grant& g : plan.grant) {
        grantIds.push_back(g.purchaseId);
    }
    EXPECT_EQ(grantIds, c.grant);
    EXPECT_EQ(plan.consume, c.consume);
    EXPECT_EQ(plan.forget, c.forget);
}

// One row a case: situation, owned list given, owned, saved ids, paid this
// run, consumed this run; then what to grant, consume and forget.
// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ReconcileTest,
    ::testing::Values(
        Case{"a new payment answer: grant, then consume",
             false, {}, {}, {gems1}, {}, {"SBX-1"}, {"SBX-1"}, {}},
        Case{"the same answer twice in one run is one grant",
             false, {}, {}, {gems1, gems1}, {}, {"SBX-1"}, {"SBX-1"}, {}},
        Case{"an answer already granted and saved: only consume",
             false, {}, {"SBX-1"}, {gems1}, {}, {}, {"SBX-1"}, {}},
        Case{"consumed in this run: the save may forget the id",
             false, {}, {"SBX-1"}, {gems1}, {"SBX-1"}, {}, {}, {"SBX-1"}},
        Case{"a non-consumable is granted, never consumed",
             false, {}, {}, {noAds}, {}, {"SBX-3"}, {}, {}},
        Case{"start: paid but never answered, only the owned list shows it",
             true, {gems1}, {}, {}, {}, {"SBX-1"}, {"SBX-1"}, {}},
        Case{"start: killed after the save, before the consume",
             true, {gems1}, {"SBX-1"}, {}, {}, {}, {"SBX-1"}, {}},
        Case{"start: a consumption never confirmed keeps its id",
             true, {}, {"SBX-1"}, {}, {}, {}, {}, {}},
        Case{"a cut-short owned list forgets nothing",
             true, {}, {"SBX-3", "SBX-4"}, {}, {}, {}, {}, {}},
        Case{"a stale owned list after the consumption grants nothing",
             true, {gems1}, {}, {gems1}, {"SBX-1"}, {}, {}, {}},
        Case{"start: owned non-consumables granted before stay as they are",
             true, {noAds, vip}, {"SBX-3", "SBX-4"}, {}, {}, {}, {}, {}},
        Case{"start: a subscription owned before the game saved anything",
             true, {vip}, {}, {}, {}, {"SBX-4"}, {}, {}},
        Case{"an owned list read before this run's payment completed",
             true, {}, {"SBX-2"}, {gems2}, {}, {}, {"SBX-2"}, {}},
        Case{"an owned list read after this run's consumption",
             true, {}, {"SBX-2"}, {gems2}, {"SBX-2"}, {}, {}, {"SBX-2"}},
        Case{"a payment in the list and answered is one grant",
             true, {gems1}, {}, {gems1}, {}, {"SBX-1"}, {"SBX-1"}, {}},
        Case{"several at once, in the owned list's order",
             true, {gems2, noAds, gems1}, {"SBX-1", "SBX-9"}, {}, {"SBX-9"},
             {"SBX-2", "SBX-3"}, {"SBX-2", "SBX-1"}, {"SBX-9"}}),
    // clang-format on
    [](const ::testing::TestParamInfo<Case>& param) {
        std::string name;
        for (const char* c = param.param.situation; *c != '\0'; ++c) {
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        }
        return name;
    });

// Answers that must not reach a grant: failed, cut short, or without an id.
TEST(RunAnswersTest, KeepsOnlyUsablePaymentsAndSuccessfulConsumptions) {
    RunAnswers run;
    run.payment(1, PurchaseVo(json98::Json(fields(gems1))));
    run.payment(0, PurchaseVo(json98::Json(fields(P{"", "gems_100", true}))));
    run.payment(0, PurchaseVo(json98::Json(fields(P{"SBX-5", "", true}))));
    run.payment(0, PurchaseVo(json98::Json()));
    // The paid one without an id is kept, to be reported; nothing is granted.
    ASSERT_EQ(run.payments.size(), 1u);
    const velmora::ReconciliationPlan plan = velmora::reconcile(PurchaseIdSet(), run);
    EXPECT_TRUE(plan.grant.empty());
    ASSERT_EQ(plan.unrecordable.size(), 1u);
    EXPECT_EQ(plan.unrecordable[0].itemId, "gems_100");
    run.payments.clear();

    const auto consume = [](const char* id, const char* status) {
        return velmora::ConsumeVo(json98::Json(std::map<std::string, json98::Json>{
            {"mPurchaseId", std::string(id)}, {"mStatusCode", std::string(status)}}));
    };
    run.consumption(0, {consume("SBX-1", "0"), consume("SBX-2", "1"), consume("", "0")});
    run.consumption(-1, {consume("SBX-3", "0")});
    EXPECT_EQ(run.consumed.all(), (std::vector<std::string>{"SBX-1"}));
}

// Paid purchases whose ids the save cannot hold: each reported once, in the
// plan's own field, whether the owned list or a payment answer (or both)
// brought it; never granted or consumed, and the others planned as usual.
TEST(ReconcileTest, ReportsEveryPaidPurchaseItsSaveCannotRecord) {
    const P unrecordable[] = {{"", "gems_100", true},
                              {"SBX-\n7", "gems_100", true},
                              {"SBX-\r8", "no_ads", false},
                              {"\r\n", "potion_fire", true},
                              {"SBX-9\n", "vip_monthly", false}};
    std::vector<OwnedProductVo> owned{OwnedProductVo(json98::Json(fields(gems1)))};
    RunAnswers run;
    run.payment(0, PurchaseVo(json98::Json(fields(gems2))));
    std::set<std::string> want;
    int n = 0;
    for (const P& p : unrecordable) {
        want.insert(p.id);
        // Through the list, a payment, or both.
        if (n % 3 != 1) {
            owned.push_back(OwnedProductVo(json98::Json(fields(p))));
        }
        if (n % 3 != 0) {
            run.payment(0, PurchaseVo(json98::Json(fields(p))));
        }
        ++n;
    }
    // Twice each: every plan logs each of its own once.
    for (const bool withList : {true, false, true, false}) {
        SCOPED_TRACE(withList ? "with the owned list" : "with the run's answers only");
#if !defined(_WIN32)
        const android_log::LogCapture log;
#endif
        const velmora::ReconciliationPlan plan =
            withList ? velmora::reconcile(owned, PurchaseIdSet(), run)
                     : velmora::reconcile(PurchaseIdSet(), run);
        std::multiset<std::string> reported;
        for (const velmora::Grant& g : plan.unrecordable) {
            reported.insert(g.purchaseId);
        }
        std::set<std::string> expected;
        for (std::size_t i = 0; i < sizeof unrecordable / sizeof unrecordable[0]; ++i) {
            if (withList || i % 3 != 0) {
                expected.insert(unrecordable[i].id);
            }
        }
        EXPECT_EQ(reported, std::multiset<std::string>(expected.begin(), expected.end()));
#if !defined(_WIN32)
        const std::vector<android_log::LogLine> lines = log.lines("VelmoraIAP_Native");
        EXPECT_EQ(lines.size(), expected.size());
        for (const std::string& id : expected) {
            std::string shown;
            for (const char c : id) {
                shown += c == '\n'   ? std::string("\\n")
                         : c == '\r' ? std::string("\\r")
                                     : std::string(1, c);
            }
            const std::string said = "with purchase id \"" + shown + "\" cannot be recorded";
            int times = 0;
            for (const android_log::LogLine& line : lines) {
                times += line.message.find(said) != std::string::npos ? 1 : 0;
                EXPECT_EQ(line.priority, ANDROID_LOG_WARN);
            }
            EXPECT_EQ(times, 1) << said;
        }
#endif
        std::vector<std::string> granted;
        for (const velmora::Grant& g : plan.grant) {
            granted.push_back(g.purchaseId);
        }
        EXPECT_EQ(granted, withList ? (std::vector<std::string>{"SBX-1", "SBX-2"})
                                    : (std::vector<std::string>{"SBX-2"}));
        EXPECT_EQ(plan.consume, withList ? (std::vector<std::string>{"SBX-1", "SBX-2"})
                                         : (std::vector<std::string>{"SBX-2"}));
    }
}

TEST(PurchaseIdSetTest, ReadsBackWhatItWrites) {
    PurchaseIdSet set = ids({"SBX-2", "SBX-10", "SBX-1"});
    EXPECT_FALSE(set.insert("SBX-1")) << "already there";
    EXPECT_FALSE(set.insert(""));
    EXPECT_FALSE(set.insert("SBX-\n7"));
    EXPECT_EQ(set.serialize(), "SBX-1\nSBX-10\nSBX-2\n");
    PurchaseIdSet read;
    ASSERT_TRUE(PurchaseIdSet::parse(set.serialize(), read));
    EXPECT_EQ(read.all(), set.all());
    EXPECT_TRUE(read.erase("SBX-10"));
    EXPECT_FALSE(read.contains("SBX-10"));
    ASSERT_TRUE(PurchaseIdSet::parse("", read));
    EXPECT_TRUE(read.empty());
}

TEST(PurchaseIdSetTest, RefusesTextItDidNotWrite) {
    const char* const texts[] = {"SBX-1", "SBX-1\n\nSBX-2\n", "\n", "SBX-1\r\n"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        PurchaseIdSet set = ids({"kept"});
        EXPECT_FALSE(PurchaseIdSet::parse(text, set));
        EXPECT_EQ(set.all(), (std::vector<std::string>{"kept"})) << "left unchanged";
    }
}

}  // namespace
