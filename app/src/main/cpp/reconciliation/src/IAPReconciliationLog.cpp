#include <string>

#include "IAPReconciliation.h"

#if defined(_WIN32)
#include <cstdio>
#else
#include <android/log.h>
#endif

namespace velmora {
namespace reconciliation {

namespace {

// The id as received, its line breaks made visible, so that the line stays
// one line and the id can be matched with the store's records.
std::string shown(const std::string& id) {
    std::string text;
    for (const char c : id) {
        if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c == '\\') {
            text += "\\\\";
        } else {
            text += c;
        }
    }
    return text;
}

}  // namespace

void logUnrecordablePurchase(const std::string& purchaseId, const std::string& itemId) {
    const std::string line = "Paid purchase of " + itemId + " with purchase id \"" +
                             shown(purchaseId) +
                             "\" cannot be recorded in the save (an empty id, or one with a line "
                             "break): not granted, not consumed; see plan.unrecordable.";
#if defined(_WIN32)
    // The Windows build carries this unit for its tests only.
    std::fprintf(stderr, "W/VelmoraIAP_Native: %s\n", line.c_str());
#else
    __android_log_print(ANDROID_LOG_WARN, "VelmoraIAP_Native", "%s", line.c_str());
#endif
}

}  // namespace reconciliation
}  // namespace velmora
