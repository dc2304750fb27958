// A game module's code, as it uses the plug-in: its own listener, queued for
// the game thread, and the requests.
#include "VelmoraIAP.h"

namespace {

// Exercises the plug-in's interface as a game would: runShop registers a queued listener wrapped
// around a ShopListener, sends two requests and dispatches once. Answers reach the ShopListener
// through that dispatch, and its owned-products and payment callbacks send consume requests in
// turn.
class ShopListener : public velmora::IAPListener {
  public:
    void onGetProducts(int code, const std::string&,
                       const std::vector<velmora::ProductVo>& products) override {
        offered = code == 0 ? static_cast<int>(products.size()) : 0;
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        for (const velmora::OwnedProductVo& item : owned) {
            velmora::IAP::consumePurchasedItems(item.mPurchaseId);
        }
    }
    void onPayment(int code, const std::string&, const velmora::PurchaseVo& purchase) override {
        if (code == 0) {
            velmora::IAP::consumePurchasedItems(purchase.mPurchaseId);
        }
    }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}

    int offered = 0;
};

}  // namespace

int runShop() {
    // Both objects are static because the listener slot still points at `queued` after this
    // function returns. `shop` comes first, so it is destroyed after the `queued` that refers to
    // it.
    static ShopListener shop;
    static velmora::IAPQueuedListener queued(shop);
    velmora::IAP::setListener(&queued);
    velmora::IAP::getProductDetails(TEXT("gold_100,gold_500"));
    velmora::IAP::startPayment(TEXT("gold_100"), TEXT("order-7"), true);
    return static_cast<int>(queued.dispatch()) + shop.offered;
}
