// Requests and typed calls of the JNI layer in a VM whose heap cannot hold
// the text a game passes (the binary's VM runs with a small -Xmx): a text the
// VM cannot make never reaches Java as a null. The call is not made, the
// failure is described once, and the game's thread has nothing pending.

#include <android_log_capture.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "IAP.h"
#include "IAPCInterface.h"
#include "java_probe.h"
#include "jnicpp11.h"

namespace {

using velmora::IAP;

// Far beyond the binary's -Xmx.
const std::string& tooLarge() {
    static const std::string text(64u << 20, 'x');
    return text;
}

struct Call {
    const char* name;
    std::function<void()> make;
};

const Call calls[] = {
    {"facade products", [] { IAP::getProductDetails(tooLarge()); }},
    {"facade owned", [] { IAP::getOwnedList(tooLarge()); }},
    {"facade payment, item", [] { IAP::startPayment(tooLarge(), "p", true); }},
    {"facade payment, pass-through", [] { IAP::startPayment("gems", tooLarge(), true); }},
    {"facade payment, both", [] { IAP::startPayment(tooLarge(), tooLarge(), false); }},
    {"facade consume", [] { IAP::consumePurchasedItems(tooLarge()); }},
    {"C products", [] { VelmoraIAP_getProductDetails(tooLarge().c_str()); }},
    {"C owned", [] { VelmoraIAP_getOwnedList(tooLarge().c_str()); }},
    {"C payment, item", [] { VelmoraIAP_startPayment(tooLarge().c_str(), "p", 1); }},
    {"C payment, pass-through", [] { VelmoraIAP_startPayment("gems", tooLarge().c_str(), 1); }},
    {"C consume", [] { VelmoraIAP_consumePurchasedItems(tooLarge().c_str()); }},
    {"layer, instance call",
     [] {
         const jnicpp11::JavaObject text = jnicpp11::toJString("short");
         text.call("concat", std::string(), tooLarge());
     }},
    {"layer, constructor",
     [] { jnicpp11::JavaClass::getClass("java/lang/StringBuilder").newObject(tooLarge()); }},
    {"layer, static call",
     [] {
         jnicpp11::JavaClass::getClass("java/lang/System")
             .staticCallVoid("loadLibrary", tooLarge());
     }},
};

TEST(IAPSmallHeapTest, ATextTheVmCannotMakeStopsTheCallWithOneDescriptionAndNothingPending) {
    velmora_test::loadLibrary();
    velmora_test::takeRequests();
    for (const Call& c : calls) {
        SCOPED_TRACE(c.name);
        const android_log::LogCapture log;
        const std::string described = velmora_test::captureErr(c.make);
        EXPECT_FALSE(velmora_test::env()->ExceptionCheck());
        EXPECT_EQ(velmora_test::takeRequests(), std::vector<std::string>{});
        EXPECT_EQ(velmora_test::occurrences(described, "java.lang.OutOfMemoryError"), 1u)
            << described;
        // Nothing ran with a null in place of the text.
        EXPECT_EQ(velmora_test::occurrences(described, "Exception"), 0u) << described;
        std::size_t said = 0;
        for (const android_log::LogLine& line : log.lines("JniCpp11")) {
            said += line.message.find("not made") != std::string::npos;
        }
        EXPECT_EQ(said, 1u);
    }
    // A text the heap can hold still goes through afterwards.
    IAP::getProductDetails("gems");
    EXPECT_EQ(velmora_test::takeRequests(),
              std::vector<std::string>{R"(getProductDetails("gems"))"});
}

}  // namespace
