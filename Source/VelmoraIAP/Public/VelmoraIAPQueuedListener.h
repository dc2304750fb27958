#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "CoreMinimal.h"
#include "AnswerQueue.h"
#include "VelmoraIAPListener.h"

namespace velmora {

// Brings the store's answers to the game thread, as UE4 game code expects
// them: the engine form of the Android library's adapter of the same name.
// Register it with IAP::setListener in place of the game's listener; it keeps
// a copy of each answer (the integer, the text and the engine records) and
// hands them to the game's listener, in arrival order, when the game calls
// dispatch(), typically once a frame from its Tick on the game thread:
//
//     velmora::IAPQueuedListener Queued(GameListener);
//     velmora::IAP::setListener(&Queued);
//     ...
//     Queued.dispatch();  // each Tick, on the game thread
//     ...
//     velmora::IAP::removeListener();  // before Queued is destroyed
//
// Ownership: the wrapped listener belongs to the game and must outlive this
// object; remove this object from IAP (or replace it) before destroying it.
// Answers still queued when it is destroyed are dropped. dispatch() must not
// run on one thread while another destroys the object.
//
// Threads: the four listener operations may be called from any number of
// Java threads at once; they only copy the answer and append it under a short
// lock. dispatch() calls the wrapped listener on the calling thread with the
// lock released, so that listener may make requests or call pending() and
// dispatch() without deadlock. Answers that arrive during a dispatch wait for
// the next one; a nested or concurrent dispatch() delivers nothing and
// returns 0, so the wrapped listener is never called twice at once.
//
// Failures: no exception leaves the four listener operations; an answer that
// cannot be copied for lack of memory is dropped (getOwnedList recovers a
// payment). An exception of the wrapped listener leaves dispatch(); the
// answers after it stay queued for the next dispatch.
class VELMORAIAP_API IAPQueuedListener : public IAPListener {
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
