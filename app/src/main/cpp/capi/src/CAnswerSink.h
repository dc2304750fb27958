// The C interface's side of the listener slot. Internal to the library.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "AnswerSink.h"
#include "IAPCInterface.h"
#include "IAPListener.h"

namespace velmora {

template <typename T>
class NeverDestroyed;

// The one listener object through which a C callback table (IAPCInterface.h)
// sits in the bridge's listener slot, as its own answer sink: it hands each
// answer's texts on before any parsing, so that the records are built once,
// by whoever receives the answer. Its record operations are never called by
// the bridge and do nothing.
//
// The table can be replaced while answers are in delivery: each delivery
// holds the table it started with, which lives until the last such delivery
// has returned. The object is created on first use and never destroyed, so
// answers late in process exit still find it.
class CAnswerSink final : public IAPListener, public AnswerSink {
  public:
    static CAnswerSink* instance();

    // A null table drops every answer.
    void setCallbacks(const VelmoraIAPCallbacks* callbacks);
    // False when no table is held.
    bool getCallbacks(VelmoraIAPCallbacks& callbacks) const;

    // Calls the current table's callback for the kind once, if there is one.
    void deliver(IAPListener* listener, AnswerKind kind, int code, const std::string& text,
                 const std::string& json) const override;

    void onGetProducts(int, const std::string&, const std::vector<ProductVo>&) override {}
    void onGetOwnedProducts(int, const std::string&, const std::vector<OwnedProductVo>&) override {}
    void onPayment(int, const std::string&, const PurchaseVo&) override {}
    void onConsumePurchasedItems(int, const std::string&, const std::vector<ConsumeVo>&) override {}

  private:
    friend class NeverDestroyed<CAnswerSink>;
    CAnswerSink() = default;

    // Read and replaced with std::atomic_load / std::atomic_store only.
    std::shared_ptr<const VelmoraIAPCallbacks> table;
};

}  // namespace velmora
