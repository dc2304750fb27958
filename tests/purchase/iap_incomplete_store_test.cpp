// Requests to a store wrapper that is missing from the app's classes, or whose
// methods all miss the contract. Built twice, once per set of classes; the
// Java error each request must describe comes from MISSING_MEMBER_ERROR. The
// library is loaded by another app class, so JNI_OnLoad runs with the app's
// class loader and finds the wrapper there, if there is one.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "IAP.h"
#include "java_probe.h"
#include "support/recording_listener.h"

namespace {

using velmora::IAP;
using velmora_test::RecordingListener;

TEST(IAPIncompleteStoreTest, EachRequestReturnsNormallyAfterOneDescriptionOfWhatIsMissing) {
    velmora_test::loadLibraryFromAnotherAppClass();
    RecordingListener listener;
    IAP::setListener(&listener);
    const std::pair<const char*, std::function<void()>> requests[] = {
        {"setOperationMode", [] { IAP::setOperationMode(1); }},
        {"getProductDetails", [] { IAP::getProductDetails("gems_100"); }},
        {"getOwnedList", [] { IAP::getOwnedList("all"); }},
        {"startPayment", [] { IAP::startPayment("gems_100", "p", true); }},
        {"consumePurchasedItems", [] { IAP::consumePurchasedItems("SBX-1"); }},
    };
    for (const auto& [name, request] : requests) {
        SCOPED_TRACE(name);
        const std::string described = velmora_test::captureErr(request);
        EXPECT_EQ(velmora_test::occurrences(described, MISSING_MEMBER_ERROR), 1u) << described;
        EXPECT_EQ(velmora_test::occurrences(described, "incomplete wrapper called"), 0u);
        EXPECT_FALSE(velmora_test::env()->ExceptionCheck());
    }
    IAP::removeListener();
    EXPECT_TRUE(listener.calls().empty());
}

}  // namespace
