/*
 * Each callback starts a Call, copies its own kind of record into it and appends it to a list
 * guarded by a mutex. The copying is done before the lock is taken, and nothing recorded refers to
 * the caller's arguments afterwards. Tests read the list as a snapshot.
 */
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "IAPListener.h"

// A listener that keeps a copy of every call it receives: which slot, the
// integer, the text, the records and the calling thread. Thread-safe.
class RecordingListener : public velmora::IAPListener {
  public:
    enum Slot { products = 1, owned = 2, payment = 3, consume = 4 };

    struct Call {
        Slot slot;
        int code;
        std::string text;
        std::vector<velmora::ProductVo> products;
        std::vector<velmora::OwnedProductVo> owned;
        // Set by onPayment alone, so a purchase with blank fields still differs from none.
        std::optional<velmora::PurchaseVo> purchase;
        std::vector<velmora::ConsumeVo> consumed;
        std::thread::id thread;

        // Records delivered: list length, or 1 for the payment.
        std::size_t size() const {
            // A callback fills only its own field, so at most one term is non-zero: three products
            // give 3.
            return products.size() + owned.size() + consumed.size() + (purchase ? 1 : 0);
        }
    };

    void onGetProducts(int code, const std::string& text,
                       const std::vector<velmora::ProductVo>& list) override {
        Call call = start(products, code, text);
        call.products = list;
        keep(std::move(call));
    }

    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<velmora::OwnedProductVo>& list) override {
        Call call = start(owned, code, text);
        call.owned = list;
        keep(std::move(call));
    }

    void onPayment(int code, const std::string& text,
                   const velmora::PurchaseVo& purchase) override {
        Call call = start(payment, code, text);
        call.purchase = purchase;
        keep(std::move(call));
    }

    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<velmora::ConsumeVo>& list) override {
        Call call = start(consume, code, text);
        call.consumed = list;
        keep(std::move(call));
    }

    std::vector<Call> calls() const {
        std::lock_guard<std::mutex> lock(mutex);
        // Copied under the lock, so a test can walk the result while other threads go on
        // recording.
        return recorded;
    }

  private:
    static Call start(Slot slot, int code, const std::string& text) {
        // The values follow the field order of Call. The thread is read here because callbacks run
        // start on the delivering thread.
        return Call{slot, code, text, {}, {}, std::nullopt, {}, std::this_thread::get_id()};
    }

    void keep(Call call) {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.push_back(std::move(call));
    }

    // Mutable so that the const calls() can lock it.
    mutable std::mutex mutex;
    std::vector<Call> recorded;
};
