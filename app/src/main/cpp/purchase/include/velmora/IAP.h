#pragma once

#include <string>

#include "IAPListener.h"
#include "VelmoraIAPExport.h"
#include "VelmoraIAPVersion.h"

namespace velmora {

// The game's entry to the store: a static facade over the process-wide
// bridge (IAPJniWrapper). It holds no state and adds no logic.
//
// Set the listener before the first request: an answer that arrives while no
// listener is set is dropped. Requests may be made on any thread; each
// returns as soon as the store's Java wrapper has taken it, reports nothing,
// and its answer arrives later through the listener, on a Java thread.
//
// What the texts, the mode and the flag mean is the store wrapper's business;
// they are passed to it unchanged.
//
// Every text is UTF-8 and reaches Java as a Java string, so bytes that are
// not UTF-8 arrive there as U+FFFD. startPayment's passThroughParam comes
// back in the payment's and the owned items' records (mPassThroughParam):
// the store returns it in Base64, decoded once into the record, so the field
// holds the text that was passed. Binary data goes in Base64: base64_encode
// (base64.h) before startPayment, base64_decode of the record's field after.
class VELMORA_IAP_API IAP {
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
    static void getProductDetails(const std::string& itemIds);
    static void getOwnedList(const std::string& productType);
    static void startPayment(const std::string& itemId, const std::string& passThroughParam,
                             bool showSuccessDialog);
    static void consumePurchasedItems(const std::string& purchaseIds);
};

}  // namespace velmora
