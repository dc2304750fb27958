#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "AnswerSink.h"
#include "IAPListener.h"

namespace velmora {

// The bridge's one listener slot, and what makes replacing or removing the
// listener safe while answers are in delivery on Java threads. The slot holds
// the listener together with the answer sink that delivers to it (see
// AnswerSink); both are read and replaced as one, and every change of the
// slot, a removal that first compares what it holds included, is one step
// under the slot's own lock.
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
        const AnswerSink* sink() const { return targetSink.get(); }

      private:
        friend class ListenerSlot;

        ListenerSlot& slot;
        IAPListener* target;
        // Kept alive for the answer: a sink replaced meanwhile may be freed
        // only once no Delivery holds it.
        std::shared_ptr<const AnswerSink> targetSink;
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
    // The listener and its sink, read together; the sink stays alive while
    // the caller holds it.
    std::shared_ptr<const AnswerSink> get(IAPListener*& listener) const;
    // Null empties the slot. Returns when no Delivery that may hold an older
    // listener is running, apart from those named above.
    void set(IAPListener* listener, std::shared_ptr<const AnswerSink> sink = nullptr);
    // Empties the slot, waiting as set() does, only while it holds
    // `listener` (and, when `sink` is not null, that sink): compared and
    // emptied in one step, so that a listener set meanwhile by another thread
    // stays. Returns whether it emptied the slot.
    bool removeIf(const IAPListener* listener, const AnswerSink* sink = nullptr);

  private:
    bool mustWaitFor(const Delivery& delivery, unsigned long replaced, bool callerDelivers) const;
    // Stores and waits as set() does; returns the sink it replaced.
    std::shared_ptr<const AnswerSink> store(std::unique_lock<std::mutex>& lock,
                                            IAPListener* listener,
                                            std::shared_ptr<const AnswerSink> sink);

    std::atomic<IAPListener*> current;
    std::shared_ptr<const AnswerSink> currentSink;  // guarded by mutex
    mutable std::mutex mutex;
    std::condition_variable deliveryEnded;
    unsigned long generation;  // guarded by mutex; one more at every set()
    Delivery* deliveries;      // guarded by mutex; those in progress
    int waiters;               // guarded by mutex; set() calls waiting
};

}  // namespace velmora
