// The bridge where the store does not exist. An Android build never compiles
// it: there the bridge is Android/IAPJniWrapperAndroid.cpp, which purchases.
#include "IAPJniWrapper.h"

#if !PLATFORM_ANDROID

#include "VelmoraIAPLog.h"

namespace velmora {

namespace {

// The whole format, without arguments; UE_LOG checks the category's verbosity.
void warnUnsupported() {
    UE_LOG(VelmoraIAP_Native, Warning, TEXT("Velmora IAP is not supported on this platform"));
}

}  // namespace

void IAPJniWrapper::setListener(IAPListener* newListener) {
    listener.store(newListener);
}

void IAPJniWrapper::removeListener() {
    listener.store(nullptr);
}

bool IAPJniWrapper::removeListenerIf(const IAPListener* registered) {
    IAPListener* expected = const_cast<IAPListener*>(registered);
    return registered != nullptr && listener.compare_exchange_strong(expected, nullptr);
}

IAPListener* IAPJniWrapper::getListener() {
    return listener.load();
}

void IAPJniWrapper::onGetProducts(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void IAPJniWrapper::onGetOwnedProducts(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void IAPJniWrapper::onPayment(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void IAPJniWrapper::onConsumePurchasedItems(int, const std::string&, const std::string&) {
    warnUnsupported();
}

void IAPJniWrapper::setOperationMode(int) {
    warnUnsupported();
}

void IAPJniWrapper::getProductDetails(const std::string&) {
    warnUnsupported();
}

void IAPJniWrapper::getOwnedList(const std::string&) {
    warnUnsupported();
}

void IAPJniWrapper::startPayment(const std::string&, const std::string&, bool) {
    warnUnsupported();
}

void IAPJniWrapper::consumePurchasedItems(const std::string&) {
    warnUnsupported();
}

}  // namespace velmora

#endif  // !PLATFORM_ANDROID
