#include "VelmoraIAPFacade.h"

#include <string>

#include "StoreBridge.h"

namespace velmora {

namespace {

// The engine's standard conversion: UTF-8, up to the first zero TCHAR.
std::string toUtf8(const FString& text) {
    return std::string(TCHAR_TO_UTF8(*text));
}

}  // namespace

void IAP::setListener(IAPListener* listener) {
    StoreBridge::getInstance()->setListener(listener);
}

void IAP::removeListener() {
    StoreBridge::getInstance()->removeListener();
}

bool IAP::removeListenerIf(const IAPListener* listener) {
    return StoreBridge::getInstance()->removeListenerIf(listener);
}

IAPListener* IAP::getListener() {
    return StoreBridge::getInstance()->getListener();
}

void IAP::setOperationMode(int mode) {
    StoreBridge::getInstance()->setOperationMode(mode);
}

void IAP::getProductDetails(const FString& itemIds) {
    const std::string text = toUtf8(itemIds);
    StoreBridge::getInstance()->getProductDetails(text);
}

void IAP::getOwnedList(const FString& productType) {
    const std::string text = toUtf8(productType);
    StoreBridge::getInstance()->getOwnedList(text);
}

void IAP::startPayment(const FString& itemId, const FString& passThroughParam,
                       bool showSuccessDialog) {
    const std::string item = toUtf8(itemId);
    const std::string param = toUtf8(passThroughParam);
    StoreBridge::getInstance()->startPayment(item, param, showSuccessDialog);
}

void IAP::consumePurchasedItems(const FString& purchaseIds) {
    const std::string text = toUtf8(purchaseIds);
    StoreBridge::getInstance()->consumePurchasedItems(text);
}

}  // namespace velmora
