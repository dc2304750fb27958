#pragma once

// A listener that only counts its calls, from any thread, without allocating:
// for tests that deliver answers under allocation failure or from many threads.

#include <atomic>
#include <string>
#include <vector>

#include "IAPListener.h"

namespace velmora_test {

class CountingListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {
        ++calls;
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {
        ++calls;
    }
    void onPayment(int, const std::string&, const velmora::PurchaseVo&) override { ++calls; }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {
        ++calls;
    }

    std::atomic<int> calls{0};
};

}  // namespace velmora_test
