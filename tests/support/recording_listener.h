#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "IAPListener.h"

namespace velmora_test {

// A listener that keeps a copy of every call it receives: which slot, the
// integer, the text, the records and the calling thread. Thread-safe. It can
// also run a step of the test's choice inside a chosen answer.
class RecordingListener : public velmora::IAPListener {
  public:
    enum Slot { products = 1, owned = 2, payment = 3, consume = 4 };

    struct Call {
        Slot slot;
        int code;
        std::string text;
        std::vector<velmora::ProductVo> products;
        std::vector<velmora::OwnedProductVo> owned;
        std::optional<velmora::PurchaseVo> purchase;
        std::vector<velmora::ConsumeVo> consumed;
        std::thread::id thread;

        // Records delivered: list length, or 1 for the payment.
        std::size_t size() const {
            return products.size() + owned.size() + consumed.size() + (purchase ? 1 : 0);
        }

        // The identifying field of each record, in order: item ids, pass-through
        // parameters, the payment id, purchase ids.
        std::vector<std::string> ids() const {
            std::vector<std::string> out;
            for (const velmora::ProductVo& p : products) {
                out.push_back(p.mItemId);
            }
            for (const velmora::OwnedProductVo& o : owned) {
                out.push_back(o.mPassThroughParam);
            }
            if (purchase) {
                out.push_back(purchase->mPaymentId);
            }
            for (const velmora::ConsumeVo& c : consumed) {
                out.push_back(c.mPurchaseId);
            }
            return out;
        }
    };

    // Runs inside the call that delivers the answer with code `hookCode`, once
    // it is recorded and outside the listener's lock. Set before answers come.
    int hookCode = -1;
    std::function<void()> hook;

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
        return recorded;
    }

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Call& call : calls()) {
            out.push_back(call.code);
        }
        return out;
    }

    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        recorded.clear();
    }

  private:
    static Call start(Slot slot, int code, const std::string& text) {
        return Call{slot, code, text, {}, {}, std::nullopt, {}, std::this_thread::get_id()};
    }

    void keep(Call call) {
        const int code = call.code;
        {
            std::lock_guard<std::mutex> lock(mutex);
            recorded.push_back(std::move(call));
        }
        if (code == hookCode && hook) {
            hook();
        }
    }

    mutable std::mutex mutex;
    std::vector<Call> recorded;
};

}  // namespace velmora_test
