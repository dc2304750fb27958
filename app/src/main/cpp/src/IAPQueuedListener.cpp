#include "IAPQueuedListener.h"

namespace velmora {

IAPQueuedListener::IAPQueuedListener(IAPListener& listener) : answers(listener) {}

IAPQueuedListener::~IAPQueuedListener() = default;

void IAPQueuedListener::onGetProducts(int code, const std::string& text,
                                      const std::vector<ProductVo>& products) noexcept {
    answers.keep(&IAPListener::onGetProducts, code, text, products);
}

void IAPQueuedListener::onGetOwnedProducts(
    int code, const std::string& text, const std::vector<OwnedProductVo>& ownedProducts) noexcept {
    answers.keep(&IAPListener::onGetOwnedProducts, code, text, ownedProducts);
}

void IAPQueuedListener::onPayment(int code, const std::string& text,
                                  const PurchaseVo& purchase) noexcept {
    answers.keep(&IAPListener::onPayment, code, text, purchase);
}

void IAPQueuedListener::onConsumePurchasedItems(int code, const std::string& text,
                                                const std::vector<ConsumeVo>& results) noexcept {
    answers.keep(&IAPListener::onConsumePurchasedItems, code, text, results);
}

std::size_t IAPQueuedListener::dispatch() {
    return answers.dispatch();
}

std::size_t IAPQueuedListener::pending() const {
    return answers.pending();
}

}  // namespace velmora
