#pragma once
// IWYU pragma: private, include "IAPQueuedListener.h"

// The queue behind both forms of IAPQueuedListener (the library's and the
// engine module's), which differ only in their listener and record types.
// Standard C++ only, so the engine's form can share it. The contract it keeps
// is the one IAPQueuedListener.h states.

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
    explicit AnswerQueue(Listener& listener) : target(listener), dispatching(false) {}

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
        keepCopy(operation, code, text, records);
#endif
    }

    std::size_t dispatch() {
        Queue batch;
        {
            std::lock_guard<std::mutex> hold(mutex);
            if (dispatching) {
                return 0;
            }
            dispatching = true;
            batch.swap(queue);
        }

        // Runs also when the wrapped listener throws: what it has not been given yet goes
        // back to the front, ahead of the answers that arrived meanwhile.
        struct Finish {
            AnswerQueue& self;
            Queue& rest;
            ~Finish() {
                std::lock_guard<std::mutex> hold(self.mutex);
                self.queue.splice(self.queue.begin(), rest);
                self.dispatching = false;
            }
        } finish{*this, batch};

        std::size_t delivered = 0;
        while (!batch.empty()) {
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
    Queue queue;       // guarded by mutex
    bool dispatching;  // guarded by mutex
};

}  // namespace velmora
