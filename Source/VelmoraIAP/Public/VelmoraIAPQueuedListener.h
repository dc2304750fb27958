#pragma once

#include "CoreMinimal.h"
#include "QueuedListener.h"
#include "VelmoraIAPFacade.h"
#include "VelmoraIAPListener.h"

namespace velmora {

// Brings the store's answers to the game thread, as UE4 game code expects
// them: the engine form of the Android library's adapter of the same name,
// made of the same template (QueuedListener in QueuedListener.h) with the
// engine's listener, records and facade. Register it in place of the game's
// listener; it keeps a copy of each answer (the integer, the text and the
// engine records) and hands them to the game's listener, in arrival order,
// when the game calls dispatch(), typically once a frame from its Tick on
// the game thread:
//
//     velmora::IAPQueuedListener Queued(GameListener);
//     velmora::ListenerRegistration Registration(Queued);
//     ...
//     Queued.dispatch();  // each Tick, on the game thread
//     ...
//     Queued.dispatchLast();  // at shutdown, once the store has stopped
//
// Ownership: the wrapped listener belongs to the game and must outlive this
// object. While this object is the registered listener, its destructor
// removes it from IAP first, waiting as removeListener does, so it may be
// destroyed while answers go on arriving, even from inside an answer its own
// dispatch() delivers (that dispatch returns after the answer). Answers still
// queued when it is destroyed are dropped. dispatch() must not run on one
// thread while another destroys the object.
//
// Shutdown: dispatchLast() removes this object from IAP, so that nothing can
// arrive any more, and delivers what is still queued: the game's last
// dispatch, once the store has stopped.
//
// Threads: the four listener operations may be called from any number of
// Java threads at once; they only copy the answer and append it under a short
// lock. dispatch() calls the wrapped listener on the calling thread with the
// lock released, so that listener may make requests or call pending() and
// dispatch() without deadlock. Answers that arrive during a dispatch wait for
// the next one; a nested or concurrent dispatch() delivers nothing and
// returns 0, so the wrapped listener is never called twice at once.
//
// Failures, where this module is compiled with exceptions (the editor):
// no exception leaves the four listener operations; an answer that cannot be
// copied for lack of memory is dropped, and what its copy had taken is freed
// (getOwnedList recovers a payment). An exception of the wrapped listener
// leaves dispatch(); the answers after it stay queued for the next dispatch.
//
// Without exceptions (the engine's Android toolchain, module and game alike)
// nothing here can catch, yet the C++ runtime's operator new still throws
// std::bad_alloc where the engine has not put its own in place (the engine's
// own ends the game through its out-of-memory handler instead). Such an
// exception passes through these frames without running their clean-up:
//   - in a listener operation (a Java thread), the blocks already taken for
//     that answer's copy leak, and the library's JNI entry, built with
//     exceptions, stops it there: the answer is dropped, the queue goes on;
//   - from the wrapped listener in dispatch() (the game thread), nothing in
//     the game can catch it: std::terminate ends the game.
// On a host (the editor form, built with exceptions) the first case is the
// dropped answer above, with nothing leaked.
class VELMORAIAP_API IAPQueuedListener : public QueuedListener<IAPListener, IAP> {
  public:
    // Non-owning: `listener` must outlive this object.
    explicit IAPQueuedListener(IAPListener& listener);
    ~IAPQueuedListener() override;
};

}  // namespace velmora
