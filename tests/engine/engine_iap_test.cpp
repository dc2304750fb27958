// The purchase API in the editor, used the way a game's module uses it: linked
// against the module, calling the facade. Every request writes the one warning
// and nothing else; the listener slot works and the listener is never called.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "StandIn/CoreStandIn.h"
#include "VelmoraIAP.h"
#include "engine_test_listener.h"

namespace {

using CoreStandIn::FLogLine;
using CoreStandIn::FScopedLogCapture;
using velmora::IAP;

using velmora_test::kCategory;
using velmora_test::kWarning;
using velmora_test::MockListener;

struct Request {
    const char* name;
    // Gives requests with different parameters one shape: setOperationMode ignores the text, and
    // startPayment passes it for both of its strings.
    std::function<void(const FString&)> call;
};

void PrintTo(const Request& request, std::ostream* out) {
    *out << request.name;
}

const Request kRequests[] = {
    {"setOperationMode", [](const FString&) { IAP::setOperationMode(1); }},
    {"getProductDetails", [](const FString& text) { IAP::getProductDetails(text); }},
    {"getOwnedList", [](const FString& text) { IAP::getOwnedList(text); }},
    {"startPayment", [](const FString& text) { IAP::startPayment(text, text, true); }},
    {"consumePurchasedItems", [](const FString& text) { IAP::consumePurchasedItems(text); }},
};

// A strict listener is registered: any call of it fails the test.
class FacadeTest : public ::testing::Test {
  protected:
    void SetUp() override { IAP::setListener(&listener); }
    // The slot is shared by the whole process and the listener belongs to this fixture, so it is
    // taken out before the fixture dies. Restoring Log undoes the verbosity that RequestTest sets.
    void TearDown() override {
        IAP::removeListener();
        CoreStandIn::SetCategoryVerbosity(kCategory, ELogVerbosity::Log);
    }

    // The ASSERT returns from this helper alone, which keeps lines[0] from being read on an empty
    // vector; the calling test goes on with the failure recorded.
    static void expectOneWarning(const std::vector<FLogLine>& lines) {
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_STREQ(*lines[0].Category, kCategory);
        EXPECT_EQ(lines[0].Verbosity, ELogVerbosity::Warning);
        EXPECT_STREQ(*lines[0].Text, kWarning);
    }

    ::testing::StrictMock<MockListener> listener;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from FacadeTest.
class RequestTest : public FacadeTest,
                    public ::testing::WithParamInterface<std::tuple<Request, ELogVerbosity::Type>> {
};

TEST_P(RequestTest, WritesTheWarningOnceWhenTheCategoryAllowsWarningsAndCallsNoListener) {
    const Request& request = std::get<0>(GetParam());
    const ELogVerbosity::Type verbosity = std::get<1>(GetParam());
    ASSERT_TRUE(CoreStandIn::SetCategoryVerbosity(kCategory, verbosity));

    FScopedLogCapture capture;
    request.call(FString(TEXT("item-1,item-2")));
    // The enum's values grow with verbosity, so a category lets through lines at or below its own
    // level: at Warning, Log and All the line appears, at NoLogging and Error it does not.
    if (verbosity >= ELogVerbosity::Warning) {
        expectOneWarning(capture.Lines());
    } else {
        EXPECT_TRUE(capture.Lines().empty());
    }
}

std::string requestTestName(const ::testing::TestParamInfo<RequestTest::ParamType>& info) {
    // Indexed by the numeric value of the verbosity, so the entries must keep the enum's order;
    // getOwnedList at Error, value 2, becomes getOwnedList_AtError.
    static const char* const verbosities[] = {"NoLogging", "Fatal", "Error",   "Warning",
                                              "Display",   "Log",   "Verbose", "All"};
    return std::string(std::get<0>(info.param).name) + "_At" + verbosities[std::get<1>(info.param)];
}

// Five requests at five verbosities give 25 tests.
INSTANTIATE_TEST_SUITE_P(
    EveryRequest, RequestTest,
    ::testing::Combine(::testing::ValuesIn(kRequests),
                       ::testing::Values(ELogVerbosity::NoLogging, ELogVerbosity::Error,
                                         ELogVerbosity::Warning, ELogVerbosity::Log,
                                         ELogVerbosity::All)),
    requestTestName);

TEST_F(FacadeTest, CategoryStartsAtLogVerbosity) {
    // Starts at a value other than the expected one, so the check below passes only if
    // FindCategory filled it in.
    ELogVerbosity::Type verbosity = ELogVerbosity::NoLogging;
    ASSERT_TRUE(CoreStandIn::FindCategory(kCategory, &verbosity));
    EXPECT_EQ(verbosity, ELogVerbosity::Log);
}

TEST_F(FacadeTest, TextOfAnyCharactersConvertsAndGivesTheSameWarning) {
    // Covers the empty string and characters that take one, two, three and four bytes in UTF-8.
    const FString texts[] = {
        FString(),
        FString(TEXT("gold_100")),
        FString(TEXT("\u00e9p\u00e9e \u20ac \u4e2d\u6587")),
        FString(TEXT("\U0001F600 and \U0010FFFF")),
        // No character: a lone surrogate.
        FString(TEXT("a\xd800z")),
    };
    for (const Request& request : kRequests) {
        for (const FString& text : texts) {
            SCOPED_TRACE(request.name);
            // A new capture for each call keeps the expected count at one line instead of adding
            // up over the loops.
            FScopedLogCapture capture;
            request.call(text);
            expectOneWarning(capture.Lines());
        }
    }
}

TEST_F(FacadeTest, ListenerOperationsSetReadAndClearTheSlot) {
    EXPECT_EQ(IAP::getListener(), &listener);
    ::testing::StrictMock<MockListener> other;
    // Setting over an occupied slot replaces the listener without a removal first, and setting
    // null empties the slot just as removeListener does.
    IAP::setListener(&other);
    EXPECT_EQ(IAP::getListener(), &other);
    IAP::removeListener();
    EXPECT_EQ(IAP::getListener(), nullptr);
    IAP::setListener(&listener);
    IAP::setListener(nullptr);
    EXPECT_EQ(IAP::getListener(), nullptr);
}

TEST_F(FacadeTest, ListenerOperationsWriteNothing) {
    FScopedLogCapture capture;
    IAP::setListener(&listener);
    IAP::getListener();
    IAP::removeListener();
    EXPECT_TRUE(capture.Lines().empty());
}

// Run in a child process of its own, where nothing has used the facade yet.
void raceFirstCalls() {
    // Baseline for the count taken after the threads have joined; the difference is what the
    // racing first calls left allocated, which must be one instance.
    const int64 blocksBefore = CoreStandIn::LiveAllocationCount();
    std::atomic<bool> go{false};
    std::atomic<int> sawListener{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // Holds the threads at a common gate until go is set, so that their first calls
            // overlap instead of running one after another as the threads start.
            while (!go.load()) {
                std::this_thread::yield();
            }
            if (IAP::getListener() == nullptr) {
                ++sawListener;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    const int64 created = CoreStandIn::LiveAllocationCount() - blocksBefore;
    MockListener listener;
    // Set on one thread and read on another, the listener must be visible to both, which a slot or
    // an instance per thread would not give. The join orders the write before the read.
    std::thread([&] { IAP::setListener(&listener); }).join();
    const bool shared = IAP::getListener() == &listener;
    IAP::removeListener();
    // EXPECT_EXIT matches its pattern against the child's stderr, so the counts have to go there;
    // they also show which condition failed.
    std::fprintf(stderr, "bridges created: %lld, empty slots seen: %d, slot shared: %d\n",
                 static_cast<long long>(created), sawListener.load(), shared ? 1 : 0);
    std::exit(created == 1 && sawListener == 8 && shared ? 0 : 1);
}

TEST(BridgeInstanceTest, FirstCallsRacingOnThreadsCreateOneInstance) {
    // The threadsafe style starts the test binary anew for the child instead of only forking. A
    // plain fork would inherit an instance that earlier tests in this process had already created,
    // and there would be no first call left to race.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(raceFirstCalls(), ::testing::ExitedWithCode(0),
                "bridges created: 1, empty slots seen: 8, slot shared: 1");
}

}  // namespace
