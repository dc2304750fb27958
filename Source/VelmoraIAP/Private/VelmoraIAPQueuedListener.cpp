#include "VelmoraIAPQueuedListener.h"

namespace velmora {

IAPQueuedListener::IAPQueuedListener(IAPListener& listener)
    : target(listener), dispatching(false) {}

IAPQueuedListener::~IAPQueuedListener() = default;

template <typename Records>
void IAPQueuedListener::keep(void (IAPListener::*operation)(int, const std::string&,
                                                            const Records&),
                             int code, const std::string& text, const Records& records) noexcept {
    try {
        // Copied and allocated before the lock; under it only a splice, which
        // cannot fail, so the Java thread holds it for a few instructions.
        Queue one;
        one.emplace_back([operation, code, text, records](IAPListener& listener) {
            (listener.*operation)(code, text, records);
        });
        std::lock_guard<std::mutex> hold(mutex);
        queue.splice(queue.end(), one);
    } catch (...) {
        // Out of memory: dropped rather than thrown into the Java thread.
    }
}

void IAPQueuedListener::onGetProducts(int code, const std::string& text,
                                      const std::vector<ProductVo>& products) noexcept {
    keep(&IAPListener::onGetProducts, code, text, products);
}

void IAPQueuedListener::onGetOwnedProducts(
    int code, const std::string& text, const std::vector<OwnedProductVo>& ownedProducts) noexcept {
    keep(&IAPListener::onGetOwnedProducts, code, text, ownedProducts);
}

void IAPQueuedListener::onPayment(int code, const std::string& text,
                                  const PurchaseVo& purchase) noexcept {
    keep(&IAPListener::onPayment, code, text, purchase);
}

void IAPQueuedListener::onConsumePurchasedItems(int code, const std::string& text,
                                                const std::vector<ConsumeVo>& results) noexcept {
    keep(&IAPListener::onConsumePurchasedItems, code, text, results);
}

std::size_t IAPQueuedListener::dispatch() {
    Queue batch;
    {
        std::lock_guard<std::mutex> hold(mutex);
        if (dispatching) {
            return 0;
        }
        dispatching = true;
        batch.swap(queue);
    }

    // Also when the wrapped listener throws: what it has not been given yet
    // goes back to the front, ahead of the answers that arrived meanwhile.
    struct Finish {
        IAPQueuedListener& self;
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

std::size_t IAPQueuedListener::pending() const {
    std::lock_guard<std::mutex> hold(mutex);
    return queue.size();
}

}  // namespace velmora
