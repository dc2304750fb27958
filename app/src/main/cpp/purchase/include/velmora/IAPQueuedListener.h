#pragma once

#include "IAP.h"
#include "IAPListener.h"
#include "QueuedListener.h"
#include "VelmoraIAPExport.h"

namespace velmora {

// Brings the store's answers to the game's own thread. Register it in place
// of the game's listener (with ListenerRegistration, or IAP::setListener); it
// keeps a copy of each answer (the integer, the text and the records) and
// hands them to the game's listener, in arrival order, when the game calls
// dispatch(), typically once a frame on its game thread:
//
//     velmora::IAPQueuedListener queued(gameListener);
//     velmora::ListenerRegistration registration(queued);
//     ...
//     queued.dispatch();  // each frame, on the game thread
//     ...
//     queued.dispatchLast();  // at shutdown, once the store has stopped
//
// Ownership: the wrapped listener belongs to the game and must outlive this
// object. While this object is the registered listener, its destructor
// removes it from IAP first, waiting as removeListener does, so it may be
// destroyed at any time, even while answers go on arriving on Java threads,
// and even from inside an answer its own dispatch() delivers: that dispatch
// then returns after the answer. Answers still queued when it is destroyed
// are dropped without reaching the wrapped listener. dispatch() must not run
// on one thread while another destroys the object. Another thread may
// register a listener while this one is destroyed: the destructor removes
// this object only while it is the registered one, compared and removed in
// one step, so that listener stays.
//
// Shutdown: answers the store delivers while it stops (the sandbox's VM
// delivers every answer still due before it is destroyed) wait in the queue
// after the game loop has ended. dispatchLast() removes this object from IAP,
// so that nothing can arrive any more, and delivers what is still queued:
// call it once the store has stopped, as the game's last dispatch.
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
// answer runs out of memory, that answer is dropped and what its copy had
// taken is freed; the store keeps what the user owns, so getOwnedList
// recovers a lost payment. (This holds where the code is compiled with
// exceptions, as the library is; the engine form without them is described
// in its own header.) An exception thrown by
// the wrapped listener leaves dispatch() on the game's thread; the answer
// that threw counts as delivered, and the ones after it stay queued, ahead of
// any newer answer, for the next dispatch.
//
// dispatch(), dispatchLast(), pending() and the four operations are
// QueuedListener's (QueuedListener.h), the same for the engine module's form.
class VELMORA_IAP_API IAPQueuedListener : public QueuedListener<IAPListener, IAP> {
  public:
    // Non-owning: `listener` must outlive this object.
    explicit IAPQueuedListener(IAPListener& listener);
    ~IAPQueuedListener() override;
};

}  // namespace velmora
