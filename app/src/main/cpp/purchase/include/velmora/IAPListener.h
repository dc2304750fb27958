#pragma once

#include <string>
#include <vector>

#include "IAPRecords.h"
#include "VelmoraIAPExport.h"

namespace velmora {

// The game's receiver of every store answer. The game derives from it, owns
// the object and registers it with IAP::setListener; the library keeps a
// non-owning pointer, never copies and never destroys it.
//
// Each call brings the integer and the text that the store's Java wrapper
// passed with the answer, unchanged, and the records built from its JSON.
// The native side does not pair answers with requests: an answer arrives
// whether or not a matching request was made, and may arrive more than once.
//
// A callback must not:
//   - assume it runs on the game thread: answers arrive synchronously on the
//     Java thread that delivers them, possibly several at once on different
//     threads, so the game synchronises its own state;
//   - block for long: the Java thread waits until the callback returns;
//   - keep a reference or pointer into its arguments: the records live only
//     until the call returns; copy what is needed later;
//   - let an exception escape: it would leave through a Java native method
//     (the library catches and logs it there, but the answer is lost);
//   - destroy its own listener object: the call is still running in it.
//
// Lifetime: the listener object must stay valid from setListener until
// removeListener, or the setListener that replaces it, has returned. Both
// may be called on any thread at any time, also while answers are in
// delivery, and return only when no answer on another thread is still in a
// call of the listener they took out of the slot: once removeListener has
// returned, the game may destroy that listener, even while the store's Java
// threads go on delivering (later answers see no listener and are dropped,
// or reach the new one). Called from inside a callback, they do not wait for
// that callback itself, nor for a callback on another thread that is itself
// inside such a call (the two would wait for each other); destroy a listener
// only after a removeListener made outside its callbacks. Since they wait for
// callbacks to return, do not call them while holding a lock that a callback
// takes.
class VELMORA_IAP_API IAPListener {
  public:
    virtual void onGetProducts(int code, const std::string& text,
                               const std::vector<ProductVo>& products) = 0;
    virtual void onGetOwnedProducts(int code, const std::string& text,
                                    const std::vector<OwnedProductVo>& ownedProducts) = 0;
    virtual void onPayment(int code, const std::string& text, const PurchaseVo& purchase) = 0;
    virtual void onConsumePurchasedItems(int code, const std::string& text,
                                         const std::vector<ConsumeVo>& results) = 0;

    // Declared after the four operations so that their slot order stays fixed.
    virtual ~IAPListener() {}
};

}  // namespace velmora
