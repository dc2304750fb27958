// The bridge where the store does not exist. An Android build never compiles
// it: there the bridge is Android/StoreBridgeAndroid.cpp, which purchases.
#include "StoreBridge.h"

#if !PLATFORM_ANDROID

#include "VelmoraIAPLog.h"

namespace velmora {

namespace {

// The whole format, without arguments; UE_LOG checks the category's verbosity.
void warnUnsupported() {
    UE_LOG(VelmoraIAP_Native, Warning, TEXT("Velmora IAP is not supported on this platform"));
}

}  // namespace

void StoreBridge::setListener(IAPListener* newListener) {
    listener.store(newListener);
}

void StoreBridge::removeListener() {
    listener.store(nullptr);
}

bool StoreBridge::removeListenerIf(const IAPListener* registered) {
    IAPListener* expected = const_cast<IAPListener*>(registered);
    return registered != nullptr && listener.compare_exchange_strong(expected, nullptr);
}

IAPListener* StoreBridge::getListener() {
    return listener.load();
}

void StoreBridge::onGetProducts(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void StoreBridge::onGetOwnedProducts(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void StoreBridge::onPayment(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void StoreBridge::onConsumePurchasedItems(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void StoreBridge::setOperationMode(int) {
    warnUnsupported();
}

void StoreBridge::getProductDetails(const std::string&) {
    warnUnsupported();
}

void StoreBridge::getOwnedList(const std::string&) {
    warnUnsupported();
}

void StoreBridge::startPayment(const std::string&, const std::string&, bool) {
    warnUnsupported();
}

void StoreBridge::consumePurchasedItems(const std::string&) {
    warnUnsupported();
}

}  // namespace velmora

#endif  // !PLATFORM_ANDROID
