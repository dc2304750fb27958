#include "ListenerSlot.h"

namespace velmora {

ListenerSlot::Delivery::Delivery(ListenerSlot& listenerSlot)
    : slot(listenerSlot),
      target(nullptr),
      generation(0),
      waitingInSet(false),
      previous(nullptr),
      next(nullptr) {
    const std::lock_guard<std::mutex> lock(slot.mutex);
    // Read under the lock, together with the generation, so that set() knows
    // which listener this Delivery may hold.
    target = slot.current.load(std::memory_order_acquire);
    if (target == nullptr) {
        return;
    }
    targetSink = slot.currentSink;
    generation = slot.generation;
    thread = std::this_thread::get_id();
    next = slot.deliveries;
    if (next != nullptr) {
        next->previous = this;
    }
    slot.deliveries = this;
}

ListenerSlot::Delivery::~Delivery() {
    if (target == nullptr) {
        return;
    }
    const std::lock_guard<std::mutex> lock(slot.mutex);
    if (previous != nullptr) {
        previous->next = next;
    } else {
        slot.deliveries = next;
    }
    if (next != nullptr) {
        next->previous = previous;
    }
    if (slot.waiters > 0) {
        slot.deliveryEnded.notify_all();
    }
}

ListenerSlot::ListenerSlot() : current(nullptr), generation(0), deliveries(nullptr), waiters(0) {}

IAPListener* ListenerSlot::get() const {
    return current.load(std::memory_order_acquire);
}

std::shared_ptr<const AnswerSink> ListenerSlot::get(IAPListener*& listener) const {
    const std::lock_guard<std::mutex> lock(mutex);
    listener = current.load(std::memory_order_relaxed);
    return currentSink;
}

bool ListenerSlot::mustWaitFor(const Delivery& delivery, unsigned long replaced,
                               bool callerDelivers) const {
    return delivery.generation <= replaced && delivery.thread != std::this_thread::get_id() &&
           !(callerDelivers && delivery.waitingInSet);
}

void ListenerSlot::set(IAPListener* listener, std::shared_ptr<const AnswerSink> sink) {
    std::unique_lock<std::mutex> lock(mutex);
    const std::shared_ptr<const AnswerSink> replaced = store(lock, listener, std::move(sink));
    lock.unlock();
}

bool ListenerSlot::removeIf(const IAPListener* listener, const AnswerSink* sink) {
    std::unique_lock<std::mutex> lock(mutex);
    if (current.load(std::memory_order_relaxed) != listener ||
        (sink != nullptr && currentSink.get() != sink)) {
        return false;
    }
    const std::shared_ptr<const AnswerSink> replaced = store(lock, nullptr, nullptr);
    lock.unlock();
    return true;
}

std::shared_ptr<const AnswerSink> ListenerSlot::store(std::unique_lock<std::mutex>& lock,
                                                      IAPListener* listener,
                                                      std::shared_ptr<const AnswerSink> sink) {
    current.store(listener, std::memory_order_release);
    // Handed back to be let go with the lock released; a Delivery still
    // holding it keeps it alive until it ends.
    std::shared_ptr<const AnswerSink> replacedSink = std::move(currentSink);
    currentSink = listener == nullptr ? nullptr : std::move(sink);
    // Deliveries of this generation or older may hold a replaced listener;
    // later ones read the new one.
    const unsigned long replaced = generation++;
    const std::thread::id self = std::this_thread::get_id();
    bool callerDelivers = false;
    for (Delivery* d = deliveries; d != nullptr; d = d->next) {
        if (d->thread == self) {
            d->waitingInSet = true;
            callerDelivers = true;
        }
    }
    if (callerDelivers) {
        // Another set() inside a Delivery may be waiting for ours.
        deliveryEnded.notify_all();
    }
    ++waiters;
    deliveryEnded.wait(lock, [&] {
        for (const Delivery* d = deliveries; d != nullptr; d = d->next) {
            if (mustWaitFor(*d, replaced, callerDelivers)) {
                return false;
            }
        }
        return true;
    });
    --waiters;
    for (Delivery* d = deliveries; d != nullptr; d = d->next) {
        if (d->thread == self) {
            d->waitingInSet = false;
        }
    }
    return replacedSink;
}

}  // namespace velmora
