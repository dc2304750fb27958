#pragma once

// The module's bridge between the facade and the store, in one of two forms:
//
// - Where the store does not exist (the editor; StoreBridgeEditor.cpp): every
//   request and every answer handler only writes the warning "Velmora IAP is
//   not supported on this platform" under VelmoraIAP_Native, when its
//   verbosity allows Warning. Nothing calls the handlers, since there are no
//   JNI entry points; the listener slot is the `listener` field.
// - On Android (Android/StoreBridgeAndroid.cpp): requests go to
//   libVelmoraIAP through its C interface, and the listener slot is the
//   library's: the answers come back through its callback table on the Java
//   thread, where the module parses them into the engine's records for the
//   listener. An Android build never compiles the editor's form.
//
// One instance per process (StoreBridgeInstance.cpp, for both forms), in
// the engine allocator, created on the first getInstance() call (also under a
// race) and never destroyed. No lock: the editor's slot is an atomic
// pointer, the Android one the library's.

#include <atomic>
#include <string>

#include "CoreMinimal.h"
#include "VelmoraIAPListener.h"

namespace velmora {

class StoreBridge {
  public:
    static StoreBridge* getInstance();

    // Non-owning; a null pointer empties the slot. In the editor the listener
    // is never called.
    void setListener(IAPListener* listener);
    void removeListener();
    // removeListener, only while `listener` is the one set: compared and
    // removed in one step. Returns whether it removed.
    bool removeListenerIf(const IAPListener* listener);
    IAPListener* getListener();

#if !PLATFORM_ANDROID
    // The editor form's answers, which only warn. On Android the answers
    // reach the listener through the library's callback table instead.
    void onGetProducts(int code, const std::string& text, const std::string& json);
    void onGetOwnedProducts(int code, const std::string& text, const std::string& json);
    void onPayment(int code, const std::string& text, const std::string& json);
    void onConsumePurchasedItems(int code, const std::string& text, const std::string& json);
#endif

    void setOperationMode(int mode);
    void getProductDetails(const std::string& itemIds);
    void getOwnedList(const std::string& productType);
    void startPayment(const std::string& itemId, const std::string& passThroughParam,
                      bool showSuccessDialog);
    void consumePurchasedItems(const std::string& purchaseIds);

    static void* operator new(SIZE_T Size);
    static void operator delete(void* Block);

  private:
    StoreBridge() noexcept;
    ~StoreBridge();
    StoreBridge(const StoreBridge&) = delete;
    StoreBridge& operator=(const StoreBridge&) = delete;

    std::atomic<IAPListener*> listener;  // the editor form's slot; unused on Android
};

}  // namespace velmora
