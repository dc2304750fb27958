#pragma once

#include "CoreMinimal.h"
#include "VelmoraIAPListener.h"

namespace velmora {

// The game's entry to the store, in the engine's form: text parameters are
// FStrings, converted to UTF-8 before they reach the module's bridge. A static
// facade holding no state.
//
// On Android each request goes to the store through libVelmoraIAP, on the
// calling thread, and its answer arrives later through the listener, on a Java
// thread; the listener operations store, clear and read the library's one
// listener slot.
//
// In the editor the store does not exist: each of the five requests writes the
// warning "Velmora IAP is not supported on this platform" under the log category
// VelmoraIAP_Native (when its verbosity allows Warning) and does nothing else.
// The listener operations store, clear and read the one listener slot, as on
// Android; the listener is never called. Any thread may call.
class VELMORAIAP_API IAP {
  public:
    IAP() = delete;

    static void setListener(IAPListener* listener);
    static void removeListener();
    // removeListener, only while `listener` is the registered one: compared
    // and removed in one step, so a listener another thread registers
    // meanwhile stays. Returns whether it removed.
    static bool removeListenerIf(const IAPListener* listener);
    static IAPListener* getListener();

    static void setOperationMode(int mode);
    static void getProductDetails(const FString& itemIds);
    static void getOwnedList(const FString& productType);
    static void startPayment(const FString& itemId, const FString& passThroughParam,
                             bool showSuccessDialog);
    static void consumePurchasedItems(const FString& purchaseIds);
};

}  // namespace velmora
