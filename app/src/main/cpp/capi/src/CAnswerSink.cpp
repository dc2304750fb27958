#include "CAnswerSink.h"

#include <vector>

#include "NeverDestroyed.h"

namespace velmora {

namespace {

// Its record operations are never called: the slot hands C answers to the
// table's sink.
class CListener final : public IAPListener {
  public:
    void onGetProducts(int, const std::string&, const std::vector<ProductVo>&) override {}
    void onGetOwnedProducts(int, const std::string&, const std::vector<OwnedProductVo>&) override {}
    void onPayment(int, const std::string&, const PurchaseVo&) override {}
    void onConsumePurchasedItems(int, const std::string&, const std::vector<ConsumeVo>&) override {}
};

}  // namespace

IAPListener* cListener() {
    static NeverDestroyed<CListener> theOne;
    return &theOne.get();
}

void CAnswerSink::deliver(IAPListener* /*listener*/, AnswerKind kind, int code,
                          const std::string& text, const std::string& json) const {
    VelmoraIAPAnswerCallback VelmoraIAPCallbacks::*callback = nullptr;
    switch (kind) {
        case AnswerKind::products:
            callback = &VelmoraIAPCallbacks::onGetProducts;
            break;
        case AnswerKind::ownedProducts:
            callback = &VelmoraIAPCallbacks::onGetOwnedProducts;
            break;
        case AnswerKind::payment:
            callback = &VelmoraIAPCallbacks::onPayment;
            break;
        case AnswerKind::consumption:
            callback = &VelmoraIAPCallbacks::onConsumePurchasedItems;
            break;
    }
    if (callback != nullptr && table.*callback != nullptr) {
        (table.*callback)(table.context, code, text.c_str(), text.size(), json.c_str(),
                          json.size());
    }
}

}  // namespace velmora
