#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "AnswerQueue.h"
#include "IAPListener.h"
#include "VelmoraIAPExport.h"

namespace velmora {

// Brings the store's answers to the game's own thread. Register it with
// IAP::setListener in place of the game's listener; it keeps a copy of each
// answer (the integer, the text and the records) and hands them to the game's
// listener, in arrival order, when the game calls dispatch(), typically once a
// frame on its game thread:
//
//     velmora::IAPQueuedListener queued(gameListener);
//     velmora::IAP::setListener(&queued);
//     ...
//     queued.dispatch();  // each frame, on the game thread
//     ...
//     velmora::IAP::removeListener();  // then `queued` may be destroyed
//
// Ownership: the wrapped listener belongs to the game and must outlive this
// object; this object must stay registered only while it lives, so remove it
// from IAP (or replace it) before destroying it. Once removeListener has
// returned no answer is still being copied into it (see IAPListener), so it
// may be destroyed right away, even while answers go on arriving. Answers
// still queued when it is destroyed are dropped without reaching the wrapped
// listener.
// dispatch() must not run on one thread while another destroys the object.
//
// Threads: the four listener operations may be called from any number of
// threads at once; they only copy the answer and append it under a short
// lock. dispatch() calls the wrapped listener on the calling thread with the
// lock released, so that listener may make requests, call pending() or
// dispatch(), and even receive new answers synchronously, without deadlock.
// Answers that arrive during a dispatch wait for the next one, as does
// everything when dispatch() is entered while another dispatch is delivering
// (from inside a delivered answer, or on another thread): that call delivers
// nothing and returns 0, so the wrapped listener is never called twice at
// once and never out of order. Call dispatch() from one thread, the one
// whose state the wrapped listener touches.
//
// Failures: no exception leaves the four listener operations. If copying an
// answer runs out of memory, that answer is dropped; the store keeps what the
// user owns, so getOwnedList recovers a lost payment. An exception thrown by
// the wrapped listener leaves dispatch() on the game's thread; the answer
// that threw counts as delivered, and the ones after it stay queued, ahead of
// any newer answer, for the next dispatch.
class VELMORA_IAP_API IAPQueuedListener : public IAPListener {
  public:
    // Non-owning: `listener` must outlive this object.
    explicit IAPQueuedListener(IAPListener& listener);
    ~IAPQueuedListener() override;

    IAPQueuedListener(const IAPQueuedListener&) = delete;
    IAPQueuedListener& operator=(const IAPQueuedListener&) = delete;

    void onGetProducts(int code, const std::string& text,
                       const std::vector<ProductVo>& products) noexcept override;
    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<OwnedProductVo>& ownedProducts) noexcept override;
    void onPayment(int code, const std::string& text, const PurchaseVo& purchase) noexcept override;
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<ConsumeVo>& results) noexcept override;

    // Delivers every answer queued so far to the wrapped listener, oldest
    // first, on the calling thread; returns how many it delivered.
    std::size_t dispatch();

    // The number of answers waiting for the next dispatch.
    std::size_t pending() const;

  private:
    AnswerQueue<IAPListener> answers;
};

}  // namespace velmora
