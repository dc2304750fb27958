#pragma once
// IWYU pragma: private, include "IAPQueuedListener.h"

// The queue behind both forms of IAPQueuedListener (the library's and the
// engine module's) and the C interface's queued mode, and QueuedListener, the
// one template both forms of IAPQueuedListener are made of: they differ only
// in their listener, record and facade types. Standard C++ only, so the
// engine's form can share it. The contract it keeps is the one
// IAPQueuedListener.h states.

#include "BasicListenerRegistration.h"
#include "ExceptionSupport.h"

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>

namespace velmora {

template <typename Listener>
class AnswerQueue {
  public:
    // Non-owning: `listener` must outlive the queue.
    explicit AnswerQueue(Listener& listener)
        : target(listener), dispatching(false), dispatchAlive(nullptr) {}

    // A dispatch in progress on this thread (the queue destroyed from inside
    // an answer it delivers) stops after that answer and drops the rest.
    ~AnswerQueue() {
        std::lock_guard<std::mutex> hold(mutex);
        if (dispatchAlive != nullptr) {
            *dispatchAlive = false;
        }
    }

    AnswerQueue(const AnswerQueue&) = delete;
    AnswerQueue& operator=(const AnswerQueue&) = delete;

    // Queues a copy of one answer for `operation` of the wrapped listener.
    template <typename Records>
    void keep(void (Listener::*operation)(int, const std::string&, const Records&), int code,
              const std::string& text, const Records& records) noexcept {
#if VELMORA_HAS_EXCEPTIONS
        try {
            keepCopy(operation, code, text, records);
        } catch (...) {
            // Out of memory: the answer is dropped rather than thrown into the Java thread.
        }
#else
        // Nothing to catch with: an operator new that throws passes through
        // here without any clean-up (what the copy took so far leaks) to the
        // caller's caller, the library's JNI entry on Android.
        keepCopy(operation, code, text, records);
#endif
    }

    std::size_t dispatch() {
        Queue batch;
        bool alive = true;
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (dispatching) {
                return 0;
            }
            dispatching = true;
            dispatchAlive = &alive;
            batch.swap(queue);
        }

        // Runs also when the wrapped listener throws: what it has not been given yet goes
        // back to the front, ahead of the answers that arrived meanwhile. Once an answer
        // has destroyed the queue, nothing of it is touched again.
        struct Finish {
            AnswerQueue& self;
            Queue& rest;
            const bool& alive;
            ~Finish() {
                if (!alive) {
                    return;
                }
                std::lock_guard<std::mutex> hold(self.mutex);
                self.queue.splice(self.queue.begin(), rest);
                self.dispatching = false;
                self.dispatchAlive = nullptr;
            }
        } finish{*this, batch, alive};

        std::size_t delivered = 0;
        while (alive && !batch.empty()) {
            Queue current;
            current.splice(current.end(), batch, batch.begin());
            ++delivered;
            current.front()(target);
        }
        return delivered;
    }

    std::size_t pending() const {
        std::lock_guard<std::mutex> hold(mutex);
        return queue.size();
    }

  private:
    template <typename Records>
    void keepCopy(void (Listener::*operation)(int, const std::string&, const Records&), int code,
                  const std::string& text, const Records& records) {
        // Copy and allocate before taking the lock; under it only a splice, which cannot
        // fail, so Java threads hold it for a few instructions.
        Queue one;
        one.emplace_back([operation, code, text, records](Listener& listener) {
            (listener.*operation)(code, text, records);
        });
        std::lock_guard<std::mutex> hold(mutex);
        queue.splice(queue.end(), one);
    }

    // A queued answer: the copies it owns and the listener operation they go to.
    using Answer = std::function<void(Listener&)>;
    using Queue = std::list<Answer>;

    Listener& target;
    mutable std::mutex mutex;
    Queue queue;          // guarded by mutex
    bool dispatching;     // guarded by mutex
    bool* dispatchAlive;  // guarded by mutex; the running dispatch's flag
};

// The records type of one listener operation.
template <typename Operation>
struct RecordsOf;
template <typename Listener, typename Records>
struct RecordsOf<void (Listener::*)(int, const std::string&, const Records&)> {
    using Type = Records;
};

// Both forms of IAPQueuedListener: `Listener` is the form's listener and
// `Facade` its IAP (setListener, removeListener, getListener). A form derives
// from it and calls leaveSlot() first in its own destructor, so that no
// answer can reach the object while any part of it is being destroyed.
template <typename Listener, typename Facade>
class QueuedListener : public Listener {
  public:
    using Products = typename RecordsOf<decltype(&Listener::onGetProducts)>::Type;
    using OwnedProducts = typename RecordsOf<decltype(&Listener::onGetOwnedProducts)>::Type;
    using Purchase = typename RecordsOf<decltype(&Listener::onPayment)>::Type;
    using Consumptions = typename RecordsOf<decltype(&Listener::onConsumePurchasedItems)>::Type;

    QueuedListener(const QueuedListener&) = delete;
    QueuedListener& operator=(const QueuedListener&) = delete;

    void onGetProducts(int code, const std::string& text,
                       const Products& products) noexcept override {
        answers.keep(&Listener::onGetProducts, code, text, products);
    }
    void onGetOwnedProducts(int code, const std::string& text,
                            const OwnedProducts& ownedProducts) noexcept override {
        answers.keep(&Listener::onGetOwnedProducts, code, text, ownedProducts);
    }
    void onPayment(int code, const std::string& text, const Purchase& purchase) noexcept override {
        answers.keep(&Listener::onPayment, code, text, purchase);
    }
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const Consumptions& results) noexcept override {
        answers.keep(&Listener::onConsumePurchasedItems, code, text, results);
    }

    // Delivers every answer queued so far to the wrapped listener, oldest
    // first, on the calling thread; returns how many it delivered.
    std::size_t dispatch() { return answers.dispatch(); }

    // The last dispatch: leaves the listener slot when this object is the
    // registered listener (waiting as removeListener does), so that no answer
    // can arrive any more, then delivers everything still queued.
    std::size_t dispatchLast() {
        leaveSlot();
        return answers.dispatch();
    }

    // The number of answers waiting for the next dispatch.
    std::size_t pending() const { return answers.pending(); }

  protected:
    // Non-owning: `listener` must outlive this object.
    explicit QueuedListener(Listener& listener) : answers(listener) {}
    ~QueuedListener() override { leaveSlot(); }

    // Removes this object from the slot if it is the registered listener;
    // returns when no answer on another thread is still being copied into it.
    void leaveSlot() { removeIfRegistered<Facade, Listener>(this); }

  private:
    AnswerQueue<Listener> answers;
};

}  // namespace velmora
