// A game's purchase code run on a desktop against the installed sandbox
// store: the first payment is cancelled by the script, the game buys again
// and the second one succeeds.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "IAPQueuedListener.h"
#include "VelmoraSandbox.h"

namespace {

class Shop : public velmora::IAPListener {
  public:
    int payments = 0;
    int lastCode = -1;
    std::string granted;

    void onPayment(int code, const std::string& text,
                   const velmora::PurchaseVo& purchase) override {
        ++payments;
        lastCode = code;
        std::printf("payment: code %d, \"%s\"\n", code, text.c_str());
        if (code == 0 && !purchase.mPurchaseId.empty()) {
            granted = purchase.mPurchaseId;
        }
    }
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {}
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {}
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}
};

// The game loop, cut down: dispatch the answers once a frame until the
// payment has answered.
void awaitPayment(Shop& shop, velmora::IAPQueuedListener& answers, int payments) {
    for (int frame = 0; frame < 300 && shop.payments < payments; ++frame) {
        answers.dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

// Runs the purchase against the sandbox store; the VM goes on return,
// after the store's thread has delivered every answer still due.
bool buyAgainstTheSandbox(Shop& shop, velmora::IAPQueuedListener& answers) {
    velmora::sandbox::SandboxVm::Options options;  // the installed jar and library
    options.checkJni = true;
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> store =
        velmora::sandbox::SandboxVm::start(options, error);
    if (!store || !store->script("startPayment:cancel,startPayment:success", error)) {
        std::fprintf(stderr, "sandbox: %s\n", error.c_str());
        return false;
    }
    velmora::IAP::setListener(&answers);

    velmora::IAP::startPayment("gems_100", "", true);
    awaitPayment(shop, answers, 1);
    if (shop.lastCode == 1) {
        velmora::IAP::startPayment("gems_100", "", true);  // the player tries again
        awaitPayment(shop, answers, 2);
    }
    return true;
}

}  // namespace

int main() {
    Shop shop;
    velmora::IAPQueuedListener answers(shop);
    if (!buyAgainstTheSandbox(shop, answers)) {
        return 1;
    }
    velmora::IAP::removeListener();

    if (shop.payments != 2 || shop.granted.empty()) {
        std::fprintf(stderr, "sandbox purchase: %d answers, granted '%s'\n", shop.payments,
                     shop.granted.c_str());
        return 1;
    }
    std::printf("sandbox purchase: cancelled, then granted %s\n", shop.granted.c_str());
    return 0;
}
