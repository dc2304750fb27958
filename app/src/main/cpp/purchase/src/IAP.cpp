#include "IAP.h"

#include "IAPJniWrapper.h"

namespace velmora {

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

void IAP::getProductDetails(const std::string& itemIds) {
    IAPJniWrapper::getInstance()->getProductDetails(itemIds);
}

void IAP::getOwnedList(const std::string& productType) {
    IAPJniWrapper::getInstance()->getOwnedList(productType);
}

void IAP::startPayment(const std::string& itemId, const std::string& passThroughParam,
                       bool showSuccessDialog) {
    IAPJniWrapper::getInstance()->startPayment(itemId, passThroughParam, showSuccessDialog);
}

void IAP::consumePurchasedItems(const std::string& purchaseIds) {
    IAPJniWrapper::getInstance()->consumePurchasedItems(purchaseIds);
}

}  // namespace velmora
