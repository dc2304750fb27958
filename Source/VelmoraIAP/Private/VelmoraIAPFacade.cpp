#include "VelmoraIAPFacade.h"

#include <string>

#include "IAPJniWrapper.h"

namespace velmora {

namespace {

// The engine's standard conversion: UTF-8, up to the first zero TCHAR.
std::string toUtf8(const FString& text) {
    return std::string(TCHAR_TO_UTF8(*text));
}

}  // namespace

void IAP::setListener(IAPListener* listener) {
    IAPJniWrapper::getInstance()->setListener(listener);
}

void IAP::removeListener() {
    IAPJniWrapper::getInstance()->removeListener();
}

bool IAP::removeListenerIf(const IAPListener* listener) {
    return IAPJniWrapper::getInstance()->removeListenerIf(listener);
}

IAPListener* IAP::getListener() {
    return IAPJniWrapper::getInstance()->getListener();
}

void IAP::setOperationMode(int mode) {
    IAPJniWrapper::getInstance()->setOperationMode(mode);
}

void IAP::getProductDetails(const FString& itemIds) {
    const std::string text = toUtf8(itemIds);
    IAPJniWrapper::getInstance()->getProductDetails(text);
}

void IAP::getOwnedList(const FString& productType) {
    const std::string text = toUtf8(productType);
    IAPJniWrapper::getInstance()->getOwnedList(text);
}

void IAP::startPayment(const FString& itemId, const FString& passThroughParam,
                       bool showSuccessDialog) {
    const std::string item = toUtf8(itemId);
    const std::string param = toUtf8(passThroughParam);
    IAPJniWrapper::getInstance()->startPayment(item, param, showSuccessDialog);
}

void IAP::consumePurchasedItems(const FString& purchaseIds) {
    const std::string text = toUtf8(purchaseIds);
    IAPJniWrapper::getInstance()->consumePurchasedItems(text);
}

}  // namespace velmora
