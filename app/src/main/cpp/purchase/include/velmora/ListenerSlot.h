#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AnswerSink.h"
#include "IAPListener.h"

namespace velmora {

// The bridge's one listener slot, and what makes replacing or removing the
// listener safe while answers are in delivery on Java threads. The slot holds
// the listener together with the answer sink that delivers to it (see
// AnswerSink); both are read and replaced as one.
//
// An answer is delivered inside a Delivery, which reads the listener once and
// stays registered until the listener call has returned. set() stores the new
// listener, so that every later Delivery gets it, then waits until each
// Delivery that may still hold an older listener has ended. It does not wait
//   - for Deliveries on the calling thread: a listener that replaces or
//     removes itself from inside an answer does not wait for itself;
//   - when called from inside a Delivery, for Deliveries on other threads
//     that are themselves waiting in set(): two such calls would otherwise
//     wait for each other forever.
// No lock is held while a listener runs or while set() waits, so answers on
// other threads keep flowing, to the new listener, during the wait.
//
// Any thread may use it; the listener is read with acquire and written with
// release, so a listener set on one thread is seen complete on every other.
class ListenerSlot {
  public:
    // One answer's use of the listener, from construction to destruction.
    class Delivery {
      public:
        explicit Delivery(ListenerSlot& slot);
        ~Delivery();
        Delivery(const Delivery&) = delete;
        Delivery& operator=(const Delivery&) = delete;

        // The listener read for this answer; null when none was set.
        IAPListener* listener() const { return target; }
        // The sink set with that listener; null when none was.
        const AnswerSink* sink() const { return targetSink; }

      private:
        friend class ListenerSlot;

        ListenerSlot& slot;
        IAPListener* target;
        const AnswerSink* targetSink;
        // The following are guarded by the slot's mutex.
        unsigned long generation;  // the slot's generation when the listener was read
        std::thread::id thread;
        bool waitingInSet;
        Delivery* previous;  // in the slot's list of Deliveries in progress
        Delivery* next;
    };

    ListenerSlot();
    ListenerSlot(const ListenerSlot&) = delete;
    ListenerSlot& operator=(const ListenerSlot&) = delete;

    IAPListener* get() const;
    // Null empties the slot. Returns when no Delivery that may hold an older
    // listener is running, apart from those named above.
    void set(IAPListener* listener, const AnswerSink* sink = nullptr);

  private:
    bool mustWaitFor(const Delivery& delivery, unsigned long replaced, bool callerDelivers) const;

    std::atomic<IAPListener*> current;
    const AnswerSink* currentSink;  // guarded by mutex
    mutable std::mutex mutex;
    std::condition_variable deliveryEnded;
    unsigned long generation;  // guarded by mutex; one more at every set()
    Delivery* deliveries;      // guarded by mutex; those in progress
    int waiters;               // guarded by mutex; set() calls waiting
};

}  // namespace velmora
