#pragma once

#include <string>
#include <vector>

#include "CoreMinimal.h"
#include "VelmoraIAPRecords.h"

namespace velmora {

// The game's receiver of every store answer, with the same four operations, in
// the same slot order, as on Android. The game derives from it, owns the object
// and registers it with IAP::setListener; the module keeps a non-owning pointer,
// never copies and never destroys it.
//
// On Android each call brings the integer and the text of the store's answer
// unchanged, and the engine records built from its JSON. In the editor no
// answer ever arrives, so no operation is ever called. Code written against it
// must hold to the rules of Android; a callback must not:
//   - assume it runs on the game thread: answers arrive synchronously on the
//     Java thread that delivers them, possibly several at once;
//   - block for long: the Java thread waits until the callback returns;
//   - keep a reference or pointer into its arguments: the records live only
//     until the call returns; copy what is needed later;
//   - let an exception escape (on Android the module stops and logs it, but
//     the answer is lost);
//   - destroy its own listener object: the call is still running in it.
// On Android IAP::setListener and IAP::removeListener return only when no
// answer on another thread still uses the listener they replaced; the game may
// then destroy it. Do not call them while holding a lock a callback takes.
// IAPQueuedListener (VelmoraIAPQueuedListener.h) takes the first two rules
// away: it calls the game's listener from dispatch(), on the game thread.
class VELMORAIAP_API IAPListener {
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
