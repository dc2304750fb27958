// The editor's bridge itself, compiled from the module's sources: its four
// answer handlers are not exported (nothing calls them in the editor), so this
// binary builds the module's Private/ files in. Like the requests, each handler
// only writes the warning and never reaches the listener.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "StandIn/CoreStandIn.h"
#include "StoreBridge.h"
#include "engine_test_listener.h"

namespace {

using CoreStandIn::FLogLine;
using CoreStandIn::FScopedLogCapture;
using velmora::StoreBridge;

using velmora_test::kCategory;
using velmora_test::kWarning;
using velmora_test::MockListener;

using Handler = void (StoreBridge::*)(int, const std::string&, const std::string&);

// The handlers share one signature, so a member pointer lets a single test body drive them all;
// json is a list for three of them and a single object for onPayment.
struct Answer {
    const char* name;
    Handler handler;
    const char* json;
};

void PrintTo(const Answer& answer, std::ostream* out) {
    *out << answer.name;
}

const Answer kAnswers[] = {
    {"onGetProducts", &StoreBridge::onGetProducts, R"([{"mItemId":"gems_100"}])"},
    {"onGetOwnedProducts", &StoreBridge::onGetOwnedProducts, R"([{"mPurchaseId":"p1"}])"},
    {"onPayment", &StoreBridge::onPayment, R"({"mPurchaseId":"p1"})"},
    {"onConsumePurchasedItems", &StoreBridge::onConsumePurchasedItems, R"([{"mStatusCode":"0"}])"},
};

class AnswerHandlerTest : public ::testing::TestWithParam<Answer> {
  protected:
    void SetUp() override { StoreBridge::getInstance()->setListener(&listener); }
    void TearDown() override {
        StoreBridge::getInstance()->removeListener();
        CoreStandIn::SetCategoryVerbosity(kCategory, ELogVerbosity::Log);
    }

    ::testing::StrictMock<MockListener> listener;
};

TEST_P(AnswerHandlerTest, WritesTheWarningOnceAndCallsNoListener) {
    FScopedLogCapture capture;
    (StoreBridge::getInstance()->*GetParam().handler)(0, "success", GetParam().json);

    const std::vector<FLogLine> lines = capture.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_STREQ(*lines[0].Category, kCategory);
    EXPECT_EQ(lines[0].Verbosity, ELogVerbosity::Warning);
    EXPECT_STREQ(*lines[0].Text, kWarning);
}

TEST_P(AnswerHandlerTest, IsSilentWhenTheCategoryIsSetToError) {
    ASSERT_TRUE(CoreStandIn::SetCategoryVerbosity(kCategory, ELogVerbosity::Error));
    FScopedLogCapture capture;
    (StoreBridge::getInstance()->*GetParam().handler)(0, "success", GetParam().json);
    EXPECT_TRUE(capture.Lines().empty());
}

// gtest appends the result to the test name, as in
// WritesTheWarningOnceAndCallsNoListener/onPayment, so it must be unique and free of blanks and
// punctuation.
std::string answerName(const ::testing::TestParamInfo<Answer>& answer) {
    return answer.param.name;
}

INSTANTIATE_TEST_SUITE_P(EveryAnswer, AnswerHandlerTest, ::testing::ValuesIn(kAnswers), answerName);

}  // namespace
