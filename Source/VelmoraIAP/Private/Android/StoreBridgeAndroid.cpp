// The bridge on Android: requests go to libVelmoraIAP, answers come back from
// it. Only the library's C interface is used: the library defines its own
// velmora::IAP, listener and records, with std::string texts and possibly
// another C++ runtime, which must never meet this module's at run time.
#include "StoreBridge.h"

#if PLATFORM_ANDROID

#include <vector>

#include "ExceptionSupport.h"
#include "IAPCInterface.h"
#include "VelmoraIAPLog.h"
#include "json98.h"

#if VELMORA_HAS_EXCEPTIONS
#include <exception>
#endif

namespace velmora {

namespace {

// One engine record per element, in array order; anything but an array (bad
// JSON, an object) gives an empty list.
template <typename Record>
std::vector<Record> buildRecords(const json98::Json& answer) {
    std::vector<Record> records;
    records.reserve(answer.array_items().size());
    for (const json98::Json& item : answer.array_items()) {
        records.push_back(Record(item));
    }
    return records;
}

template <typename Record>
void deliverList(IAPListener* target,
                 void (IAPListener::*slot)(int, const std::string&, const std::vector<Record>&),
                 int code, const std::string& text, const std::string& json) {
    if (target == nullptr) {
        return;
    }
    const json98::Json answer = json98::Json::parse(json);
    const std::vector<Record> records = buildRecords<Record>(answer);
    (target->*slot)(code, text, records);
}

void deliverProducts(IAPListener* target, int code, const std::string& text,
                     const std::string& json) {
    deliverList(target, &IAPListener::onGetProducts, code, text, json);
}

void deliverOwnedProducts(IAPListener* target, int code, const std::string& text,
                          const std::string& json) {
    deliverList(target, &IAPListener::onGetOwnedProducts, code, text, json);
}

void deliverPayment(IAPListener* target, int code, const std::string& text,
                    const std::string& json) {
    if (target == nullptr) {
        return;
    }
    // Built from the top-level value itself: anything but an object gives a
    // record with every field at its missing-key value.
    const json98::Json answer = json98::Json::parse(json);
    const PurchaseVo purchase(answer);
    target->onPayment(code, text, purchase);
}

void deliverConsumption(IAPListener* target, int code, const std::string& text,
                        const std::string& json) {
    deliverList(target, &IAPListener::onConsumePurchasedItems, code, text, json);
}

using Delivery = void (*)(IAPListener*, int, const std::string&, const std::string&);

// Runs on the Java thread inside the library's call. Nothing may unwind into
// the library, which may use another C++ runtime than the engine's: where the
// module is compiled with exceptions (a module that enables them), an
// exception of the listener (or a failed allocation) stops here. The engine's
// Android toolchain compiles without them, and then nothing can be thrown.
template <Delivery deliver>
void answer(void* context, int code, const char* text, size_t textSize, const char* json,
            size_t jsonSize) {
#if VELMORA_HAS_EXCEPTIONS
    try {
#endif
        deliver(static_cast<IAPListener*>(context), code, std::string(text, textSize),
                std::string(json, jsonSize));
#if VELMORA_HAS_EXCEPTIONS
    } catch (const std::exception& e) {
        UE_LOG(VelmoraIAP_Native, Error, TEXT("An exception stopped an answer: %s"),
               UTF8_TO_TCHAR(e.what()));
    } catch (...) {
        UE_LOG(VelmoraIAP_Native, Error, TEXT("An unknown exception stopped an answer"));
    }
#endif
}

}  // namespace

// The listener is the table's context: the library's one slot holds both, so
// an answer always reaches the listener that was set with its table.
void StoreBridge::setListener(IAPListener* newListener) {
    if (newListener == nullptr) {
        VelmoraIAP_removeCallbacks();
        return;
    }
    VelmoraIAPCallbacks callbacks;
    callbacks.version = VELMORA_IAP_C_VERSION;
    callbacks.context = newListener;
    callbacks.onGetProducts = &answer<deliverProducts>;
    callbacks.onGetOwnedProducts = &answer<deliverOwnedProducts>;
    callbacks.onPayment = &answer<deliverPayment>;
    callbacks.onConsumePurchasedItems = &answer<deliverConsumption>;
    if (VelmoraIAP_setCallbacks(&callbacks) == 0) {
        // A library older than this module: say so rather than lose every answer unnoticed.
        UE_LOG(VelmoraIAP_Native, Error,
               TEXT("libVelmoraIAP offers C interface version %d, the plug-in needs %d: no answer "
                    "will reach the listener"),
               VelmoraIAP_getVersion(), VELMORA_IAP_C_VERSION);
    }
}

void StoreBridge::removeListener() {
    VelmoraIAP_removeCallbacks();
}

bool StoreBridge::removeListenerIf(const IAPListener* registered) {
    return registered != nullptr && VelmoraIAP_removeCallbacksOf(registered) != 0;
}

IAPListener* StoreBridge::getListener() {
    VelmoraIAPCallbacks callbacks;
    return VelmoraIAP_getCallbacks(&callbacks) != 0 ? static_cast<IAPListener*>(callbacks.context)
                                                    : nullptr;
}

void StoreBridge::setOperationMode(int mode) {
    VelmoraIAP_setOperationMode(mode);
}

void StoreBridge::getProductDetails(const std::string& itemIds) {
    VelmoraIAP_getProductDetails(itemIds.c_str());
}

void StoreBridge::getOwnedList(const std::string& productType) {
    VelmoraIAP_getOwnedList(productType.c_str());
}

void StoreBridge::startPayment(const std::string& itemId, const std::string& passThroughParam,
                               bool showSuccessDialog) {
    VelmoraIAP_startPayment(itemId.c_str(), passThroughParam.c_str(), showSuccessDialog ? 1 : 0);
}

void StoreBridge::consumePurchasedItems(const std::string& purchaseIds) {
    VelmoraIAP_consumePurchasedItems(purchaseIds.c_str());
}

}  // namespace velmora

#endif  // PLATFORM_ANDROID
