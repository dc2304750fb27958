#include "CAnswerSink.h"

#include "NeverDestroyed.h"

namespace velmora {

CAnswerSink* CAnswerSink::instance() {
    static const NeverDestroyed<CAnswerSink> theOne;
    return &theOne.get();
}

void CAnswerSink::setCallbacks(const VelmoraIAPCallbacks* callbacks) {
    std::shared_ptr<const VelmoraIAPCallbacks> copy;
    if (callbacks != nullptr) {
        copy = std::make_shared<const VelmoraIAPCallbacks>(*callbacks);
    }
    std::atomic_store(&table, copy);
}

bool CAnswerSink::getCallbacks(VelmoraIAPCallbacks& callbacks) const {
    const std::shared_ptr<const VelmoraIAPCallbacks> current = std::atomic_load(&table);
    if (!current) {
        return false;
    }
    callbacks = *current;
    return true;
}

void CAnswerSink::deliver(IAPListener* /*listener*/, AnswerKind kind, int code,
                          const std::string& text, const std::string& json) const {
    VelmoraIAPAnswerCallback VelmoraIAPCallbacks::*callback = nullptr;
    switch (kind) {
        case AnswerKind::products:
            callback = &VelmoraIAPCallbacks::onGetProducts;
            break;
        case AnswerKind::ownedProducts:
            callback = &VelmoraIAPCallbacks::onGetOwnedProducts;
            break;
        case AnswerKind::payment:
            callback = &VelmoraIAPCallbacks::onPayment;
            break;
        case AnswerKind::consumption:
            callback = &VelmoraIAPCallbacks::onConsumePurchasedItems;
            break;
    }
    const std::shared_ptr<const VelmoraIAPCallbacks> current = std::atomic_load(&table);
    if (callback != nullptr && current && (*current).*callback != nullptr) {
        ((*current).*callback)(current->context, code, text.c_str(), text.size(), json.c_str(),
                               json.size());
    }
}

}  // namespace velmora
