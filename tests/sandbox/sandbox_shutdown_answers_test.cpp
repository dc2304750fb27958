// The sandbox's VM destroyed right after a payment whose listener consumes
// the purchase as soon as it arrives: destroying the SandboxVm delivers every
// answer still due, and a request a listener makes from one of them is still
// the store's (its answer comes too): it runs on the store's thread, which the
// closing of the library's requests leaves open.
// Its own process: a VM is created once per process.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IAP.h"
#include "VelmoraSandbox.h"

namespace {

class ConsumingListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {}
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {}
    void onPayment(int code, const std::string&, const velmora::PurchaseVo& purchase) override {
        if (code == 0) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                paid = purchase.mPurchaseId;
            }
            velmora::IAP::consumePurchasedItems(purchase.mPurchaseId);
        }
    }
    void onConsumePurchasedItems(int code, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& consumed) override {
        const std::lock_guard<std::mutex> lock(mutex);
        for (const velmora::ConsumeVo& one : consumed) {
            consumedIds.push_back(std::to_string(code) + " " + one.mPurchaseId);
        }
    }

    std::mutex mutex;
    std::string paid;
    std::vector<std::string> consumedIds;
};

TEST(SandboxShutdownAnswersTest, ARequestMadeFromAnAnswerStillDueIsAnsweredBeforeTheVmGoes) {
    ConsumingListener listener;
    velmora::IAP::setListener(&listener);
    velmora::sandbox::SandboxVm::Options options;
    options.checkJni = true;
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> vm =
        velmora::sandbox::SandboxVm::start(options, error);
    ASSERT_TRUE(vm) << error;

    velmora::IAP::startPayment("potion_fire", "", false);
    // Destroyed at once: the payment's answer is still due.
    vm.reset();
    velmora::IAP::removeListener();

    const std::lock_guard<std::mutex> lock(listener.mutex);
    ASSERT_FALSE(listener.paid.empty()) << "the payment's answer did not come";
    EXPECT_EQ(listener.consumedIds, std::vector<std::string>{"0 " + listener.paid});
}

}  // namespace
