// The C interface (IAPCInterface.h) over the bridge and its one listener slot.
// No exception leaves these functions: the only one possible, running out of
// memory while copying a text, ends the call as if it had not been made.

#include "IAPCInterface.h"

#include <memory>
#include <string>

#include "CAnswerSink.h"
#include "IAPJniWrapper.h"

namespace {

std::string text(const char* utf8) {
    return utf8 == nullptr ? std::string() : std::string(utf8);
}

velmora::IAPJniWrapper* bridge() {
    return velmora::IAPJniWrapper::getInstance();
}

template <typename Call>
void guarded(Call call) {
    try {
        call();
    } catch (...) {
    }
}

}  // namespace

extern "C" {

int VelmoraIAP_getVersion(void) {
    return VELMORA_IAP_C_VERSION;
}

int VelmoraIAP_setCallbacks(const VelmoraIAPCallbacks* callbacks) {
    if (callbacks == nullptr) {
        VelmoraIAP_removeCallbacks();
        return 1;
    }
    if (callbacks->version < 1 || callbacks->version > VELMORA_IAP_C_VERSION) {
        return 0;
    }
    try {
        // The table and the C listener go into the slot as one value.
        bridge()->setAnswerSink(velmora::cListener(),
                                std::make_shared<const velmora::CAnswerSink>(*callbacks));
        return 1;
    } catch (...) {
        return 0;
    }
}

void VelmoraIAP_removeCallbacks(void) {
    // Answers already past the slot keep the table they hold; nothing keeps
    // the caller's context once they are done.
    guarded([] { bridge()->removeListener(); });
}

int VelmoraIAP_removeCallbacksOf(const void* context) {
    int removed = 0;
    guarded([&removed, context] {
        velmora::IAPListener* listener = nullptr;
        // Held while compared, so that its address cannot be another table's.
        const std::shared_ptr<const velmora::AnswerSink> sink = bridge()->getAnswerSink(listener);
        if (listener != velmora::cListener() ||
            static_cast<const velmora::CAnswerSink&>(*sink).table.context != context) {
            return;
        }
        removed = bridge()->removeListenerIf(listener, sink.get()) ? 1 : 0;
    });
    return removed;
}

int VelmoraIAP_getCallbacks(VelmoraIAPCallbacks* callbacks) {
    int held = 0;
    guarded([&held, callbacks] {
        velmora::IAPListener* listener = nullptr;
        const std::shared_ptr<const velmora::AnswerSink> sink = bridge()->getAnswerSink(listener);
        if (listener == velmora::cListener() && sink) {
            if (callbacks != nullptr) {
                *callbacks = static_cast<const velmora::CAnswerSink&>(*sink).table;
            }
            held = 1;
        }
    });
    return held;
}

void VelmoraIAP_setOperationMode(int mode) {
    guarded([mode] { bridge()->setOperationMode(mode); });
}

void VelmoraIAP_getProductDetails(const char* itemIds) {
    guarded([itemIds] { bridge()->getProductDetails(text(itemIds)); });
}

void VelmoraIAP_getOwnedList(const char* productType) {
    guarded([productType] { bridge()->getOwnedList(text(productType)); });
}

void VelmoraIAP_startPayment(const char* itemId, const char* passThroughParam,
                             int showSuccessDialog) {
    guarded([itemId, passThroughParam, showSuccessDialog] {
        bridge()->startPayment(text(itemId), text(passThroughParam), showSuccessDialog != 0);
    });
}

void VelmoraIAP_consumePurchasedItems(const char* purchaseIds) {
    guarded([purchaseIds] { bridge()->consumePurchasedItems(text(purchaseIds)); });
}

}  // extern "C"
