#pragma once

// A wrapped listener for the queue's tests: it writes down every answer it is
// given, with the thread it came on, and can run a step of the test's choice
// inside a chosen answer.

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "IAPListener.h"

namespace velmora {
namespace test {

enum class Kind { Products, Owned, Payment, Consume };

inline Kind kindOf(int code) {
    return static_cast<Kind>(code % 4);
}

struct Delivered {
    Kind kind;
    int code;
    std::string text;
    std::vector<std::string> ids;  // the identifying field of each record, in order
    std::thread::id thread;
};

class RecordingListener : public IAPListener {
  public:
    std::vector<Delivered> delivered;
    // Runs inside the call that delivers the answer with code `hookCode`.
    int hookCode = -1;
    std::function<void()> hook;

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const Delivered& d : delivered) {
            out.push_back(d.code);
        }
        return out;
    }

    void onGetProducts(int code, const std::string& text,
                       const std::vector<ProductVo>& products) override {
        std::vector<std::string> ids;
        for (const ProductVo& p : products) {
            ids.push_back(p.mItemId);
        }
        record(Kind::Products, code, text, ids);
    }
    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<OwnedProductVo>& ownedProducts) override {
        std::vector<std::string> ids;
        for (const OwnedProductVo& o : ownedProducts) {
            ids.push_back(o.mPassThroughParam);
        }
        record(Kind::Owned, code, text, ids);
    }
    void onPayment(int code, const std::string& text, const PurchaseVo& purchase) override {
        record(Kind::Payment, code, text, {purchase.mPaymentId});
    }
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<ConsumeVo>& results) override {
        std::vector<std::string> ids;
        for (const ConsumeVo& c : results) {
            ids.push_back(c.mPurchaseId);
        }
        record(Kind::Consume, code, text, ids);
    }

  private:
    void record(Kind kind, int code, const std::string& text, std::vector<std::string> ids) {
        delivered.push_back({kind, code, text, std::move(ids), std::this_thread::get_id()});
        if (code == hookCode && hook) {
            hook();
        }
    }
};

}  // namespace test
}  // namespace velmora
