// The engine stand-in's log: categories, UE_LOG's verbosity check and
// formatting, and the capture that the module's tests read.

#include <gtest/gtest.h>

#include <vector>

#include "CoreMinimal.h"
#include "StandIn/CoreStandIn.h"

DECLARE_LOG_CATEGORY_EXTERN(LogStandInTest, Log, Verbose);
DEFINE_LOG_CATEGORY(LogStandInTest);

namespace {

using CoreStandIn::FLogLine;
using CoreStandIn::FScopedLogCapture;

class LogTest : public ::testing::Test {
  protected:
    void TearDown() override { LogStandInTest.SetVerbosity(ELogVerbosity::Log); }
};

TEST_F(LogTest, CategoryIsFoundByNameWithItsDefaultVerbosity) {
    ELogVerbosity::Type verbosity = ELogVerbosity::NoLogging;
    ASSERT_TRUE(CoreStandIn::FindCategory(TEXT("LogStandInTest"), &verbosity));
    EXPECT_EQ(verbosity, ELogVerbosity::Log);
    EXPECT_STREQ(LogStandInTest.GetCategoryName(), TEXT("LogStandInTest"));
    // One letter short of the real name, so a lookup that matched prefixes would fail here.
    EXPECT_FALSE(CoreStandIn::FindCategory(TEXT("LogStandInTes"), nullptr));
    EXPECT_FALSE(CoreStandIn::SetCategoryVerbosity(TEXT("NoSuchCategory"), ELogVerbosity::Log));
}

TEST_F(LogTest, LineIsWrittenExactlyWhenItsVerbosityIsWithinTheCategorys) {
    struct Case {
        ELogVerbosity::Type category;
        size_t warnings;  // lines from one UE_LOG at Warning
        size_t verboses;  // lines from one UE_LOG at Verbose
    };
    const Case cases[] = {
        {ELogVerbosity::NoLogging, 0, 0},
        {ELogVerbosity::Error, 0, 0},
        {ELogVerbosity::Warning, 1, 0},
        {ELogVerbosity::Log, 1, 0},
        {ELogVerbosity::Verbose, 1, 1},
        // Clamped to the compile-time verbosity, Verbose.
        {ELogVerbosity::VeryVerbose, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.category));
        ASSERT_TRUE(CoreStandIn::SetCategoryVerbosity(TEXT("LogStandInTest"), c.category));
        FScopedLogCapture warnings;
        UE_LOG(LogStandInTest, Warning, TEXT("w"));
        EXPECT_EQ(warnings.Lines().size(), c.warnings);
        // A second capture counts the Verbose line apart from the Warning line before it.
        FScopedLogCapture verboses;
        UE_LOG(LogStandInTest, Verbose, TEXT("v"));
        EXPECT_EQ(verboses.Lines().size(), c.verboses);
    }
    // The last case asked for VeryVerbose, so reading Verbose shows that the clamped value is what
    // the category stores.
    EXPECT_EQ(LogStandInTest.GetVerbosity(), ELogVerbosity::Verbose);
}

TEST_F(LogTest, SuppressedLineDoesNotEvaluateItsArguments) {
    LogStandInTest.SetVerbosity(ELogVerbosity::Error);
    int evaluated = 0;
    FScopedLogCapture capture;
    // The increment reveals whether the argument was evaluated: a count of 0 means the verbosity
    // check came first.
    UE_LOG(LogStandInTest, Warning, TEXT("%d"), ++evaluated);
    EXPECT_EQ(evaluated, 0);
    EXPECT_TRUE(capture.Lines().empty());
}

TEST_F(LogTest, CaptureKeepsCategoryVerbosityAndFormattedText) {
    const FString name(TEXT("\u00e9t\u00e9 \U0001F600"));
    FScopedLogCapture outer;
    {
        FScopedLogCapture inner;
        // Neither %% nor the unknown %q takes an argument: the first prints one percent sign, the
        // second comes out as written. 255 under %x gives ff, and 0.5 under %f gives 0.500000.
        UE_LOG(LogStandInTest, Error, TEXT("%s|%d|%i|%u|%x|%c|%f|%%|%q\n"), *name, -7, 8, 9u, 255u,
               static_cast<int>(TEXT('Z')), 0.5);
        const std::vector<FLogLine> lines = inner.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_STREQ(*lines[0].Category, TEXT("LogStandInTest"));
        EXPECT_EQ(lines[0].Verbosity, ELogVerbosity::Error);
        EXPECT_STREQ(*lines[0].Text, TEXT("\u00e9t\u00e9 \U0001F600|-7|8|9|ff|Z|0.500000|%|%q\n"));
    }
    UE_LOG(LogStandInTest, Display, TEXT("after"));
    const std::vector<FLogLine> lines = outer.Lines();
    // One line, not two: the Error line went to `inner` alone while that was open.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_STREQ(*lines[0].Text, TEXT("after"));
}

}  // namespace
