// Requests to a store wrapper that is missing from the class path, or whose
// methods all miss the contract. Built twice, once per class path; the Java
// error each request must describe comes from MISSING_MEMBER_ERROR.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

#include "IAP.h"
#include "java_probe.h"
#include "recording_listener.h"

namespace {

using velmora::IAP;

TEST(IAPIncompleteStoreTest, EachRequestReturnsNormallyAfterOneDescriptionOfWhatIsMissing) {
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
        const std::string described = java_probe::captureErr(request);
        EXPECT_EQ(java_probe::occurrences(described, MISSING_MEMBER_ERROR), 1u) << described;
        EXPECT_EQ(java_probe::occurrences(described, "incomplete wrapper called"), 0u);
        EXPECT_FALSE(java_probe::env()->ExceptionCheck());
    }
    IAP::removeListener();
    EXPECT_TRUE(listener.calls().empty());
}

}  // namespace
