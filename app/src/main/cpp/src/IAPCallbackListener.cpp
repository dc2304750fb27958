#include "IAPCallbackListener.h"

#include "NeverDestroyed.h"

namespace velmora {

IAPCallbackListener* IAPCallbackListener::instance() {
    static const NeverDestroyed<IAPCallbackListener> theOne;
    return &theOne.get();
}

void IAPCallbackListener::setCallbacks(const VelmoraIAPCallbacks* callbacks) {
    std::shared_ptr<const VelmoraIAPCallbacks> copy;
    // The copy lets the caller pass a local struct, as VelmoraIAP_setQueue does.
    if (callbacks != nullptr) {
        copy = std::make_shared<const VelmoraIAPCallbacks>(*callbacks);
    }
    std::atomic_store(&table, copy);
}

bool IAPCallbackListener::getCallbacks(VelmoraIAPCallbacks& callbacks) const {
    const std::shared_ptr<const VelmoraIAPCallbacks> current = std::atomic_load(&table);
    if (!current) {
        return false;
    }
    callbacks = *current;
    return true;
}

void IAPCallbackListener::call(VelmoraIAPAnswerCallback VelmoraIAPCallbacks::*callback, int code,
                               const std::string& text, const std::string& json) const {
    const std::shared_ptr<const VelmoraIAPCallbacks> current = std::atomic_load(&table);
    if (current && (*current).*callback != nullptr) {
        ((*current).*callback)(current->context, code, text.c_str(), text.size(), json.c_str(),
                               json.size());
    }
}

void IAPCallbackListener::productsAnswer(int code, const std::string& text,
                                         const std::string& json) const {
    call(&VelmoraIAPCallbacks::onGetProducts, code, text, json);
}

void IAPCallbackListener::ownedProductsAnswer(int code, const std::string& text,
                                              const std::string& json) const {
    call(&VelmoraIAPCallbacks::onGetOwnedProducts, code, text, json);
}

void IAPCallbackListener::paymentAnswer(int code, const std::string& text,
                                        const std::string& json) const {
    call(&VelmoraIAPCallbacks::onPayment, code, text, json);
}

void IAPCallbackListener::consumptionAnswer(int code, const std::string& text,
                                            const std::string& json) const {
    call(&VelmoraIAPCallbacks::onConsumePurchasedItems, code, text, json);
}

}  // namespace velmora
