#include "IAPJniWrapper.h"

#include <vector>

#include "IAPAnswerRecords.h"
#include "IAPCallbackListener.h"
#include "IAPRecords.h"
#include "NeverDestroyed.h"
#include "jnicpp11.h"

namespace velmora {

namespace {

const char* const wrapperClassPath = "com/velmora/android/sdk/iap/lib/VelmoraIAPWrapper";

// A request holds at most its class, two texts and what making one text
// takes at once; the rest is headroom.
const jint requestLocalCapacity = 16;

// The three list handlers differ only in the record type and the slot.
template <typename Record>
void deliverList(IAPListener* target,
                 void (IAPListener::*slot)(int, const std::string&, const std::vector<Record>&),
                 int code, const std::string& text, const std::string& json) {
    if (target == nullptr) {
        return;
    }
    const std::vector<Record> records = recordsFromAnswer<Record>(json);
    (target->*slot)(code, text, records);
}

// The C interface's callbacks take each answer as the store sent it: it is
// handed on before any parsing, and parsed only by whoever receives it.
bool handedOnUnparsed(IAPListener* target, IAPCallbackListener::RawAnswer answer, int code,
                      const std::string& text, const std::string& json) {
    IAPCallbackListener* const callbacks = IAPCallbackListener::instance();
    if (target != callbacks) {
        return false;
    }
    (callbacks->*answer)(code, text, json);
    return true;
}

// Looks the wrapper class and the method up anew on every request: nothing
// is cached between requests. A class that cannot be found (or no VM yet)
// ends the request at once; its lookup has already described and cleared the
// Java error, which a second lookup would only describe again. An exception
// the game left pending on its thread is set aside for the request and is
// pending again, the same object, when it returns.
template <typename... Args>
void callWrapper(const char* method, const Args&... args) {
    const jnicpp11::PendingExceptionGuard gamesException;
    // The game's native method may have used its frame's capacity already.
    const jnicpp11::LocalFrame frame(jnicpp11::Jni::getEnv(), requestLocalCapacity);
    if (!frame) {
        return;
    }
    const jnicpp11::JavaClass wrapper = jnicpp11::JavaClass::getClass(wrapperClassPath);
    if (wrapper) {
        wrapper.staticCallVoid(method, args...);
    }
}

}  // namespace

void IAPJniWrapper::onLibraryLoaded(JNIEnv* env) {
    jnicpp11::AppClassLoader::rememberLoaderOf(env, wrapperClassPath);
}

IAPJniWrapper::IAPJniWrapper() {}

IAPJniWrapper::~IAPJniWrapper() {}

IAPJniWrapper* IAPJniWrapper::getInstance() {
    static const NeverDestroyed<IAPJniWrapper> instance;
    return &instance.get();
}

void IAPJniWrapper::setListener(IAPListener* newListener) {
    listenerSlot.set(newListener);
}

void IAPJniWrapper::removeListener() {
    listenerSlot.set(nullptr);
}

IAPListener* IAPJniWrapper::getListener() {
    return listenerSlot.get();
}

void IAPJniWrapper::onGetProducts(int code, const std::string& text, const std::string& json) {
    const ListenerSlot::Delivery delivery(listenerSlot);
    IAPListener* const target = delivery.listener();
    if (!handedOnUnparsed(target, &IAPCallbackListener::productsAnswer, code, text, json)) {
        deliverList(target, &IAPListener::onGetProducts, code, text, json);
    }
}

void IAPJniWrapper::onGetOwnedProducts(int code, const std::string& text, const std::string& json) {
    const ListenerSlot::Delivery delivery(listenerSlot);
    IAPListener* const target = delivery.listener();
    if (!handedOnUnparsed(target, &IAPCallbackListener::ownedProductsAnswer, code, text, json)) {
        deliverList(target, &IAPListener::onGetOwnedProducts, code, text, json);
    }
}

void IAPJniWrapper::onPayment(int code, const std::string& text, const std::string& json) {
    const ListenerSlot::Delivery delivery(listenerSlot);
    IAPListener* const target = delivery.listener();
    if (target == nullptr ||
        handedOnUnparsed(target, &IAPCallbackListener::paymentAnswer, code, text, json)) {
        return;
    }
    const PurchaseVo purchase = purchaseFromAnswer(json);
    target->onPayment(code, text, purchase);
}

void IAPJniWrapper::onConsumePurchasedItems(int code, const std::string& text,
                                            const std::string& json) {
    const ListenerSlot::Delivery delivery(listenerSlot);
    IAPListener* const target = delivery.listener();
    if (!handedOnUnparsed(target, &IAPCallbackListener::consumptionAnswer, code, text, json)) {
        deliverList(target, &IAPListener::onConsumePurchasedItems, code, text, json);
    }
}

void IAPJniWrapper::setOperationMode(int mode) {
    callWrapper("setOperationMode", mode);
}

void IAPJniWrapper::getProductDetails(const std::string& itemIds) {
    callWrapper("getProductDetails", itemIds);
}

void IAPJniWrapper::getOwnedList(const std::string& productType) {
    callWrapper("getOwnedList", productType);
}

void IAPJniWrapper::startPayment(const std::string& itemId, const std::string& passThroughParam,
                                 bool showSuccessDialog) {
    callWrapper("startPayment", itemId, passThroughParam, showSuccessDialog);
}

void IAPJniWrapper::consumePurchasedItems(const std::string& purchaseIds) {
    callWrapper("consumePurchasedItems", purchaseIds);
}

}  // namespace velmora
