#pragma once

#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "IAP.h"
#include "IAPListener.h"
#include "Transcript.h"

namespace sandbox {

// A tiny game that shops once: it lists the store's products, buys a
// consumable with a pass-through parameter, lists what the user owns and
// consumes the consumables, all from a frame-paced game loop.
//
// The game is its own store listener. Its callbacks run on the store's Java
// thread, so they only print the answer and update the shared shop state
// under a lock; the game loop reads that state once per frame and decides
// what to ask next. Nothing in a callback blocks, throws, or keeps a
// reference to the records it was given.
class SandboxGame : public velmora::IAPListener {
  public:
    explicit SandboxGame(Transcript& transcript);

    // Runs the game loop until the shopping is done or has timed out.
    void run();

    void onGetProducts(int code, const std::string& text,
                       const std::vector<velmora::ProductVo>& products) override;
    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<velmora::OwnedProductVo>& ownedProducts) override;
    void onPayment(int code, const std::string& text, const velmora::PurchaseVo& purchase) override;
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<velmora::ConsumeVo>& results) override;

  private:
    enum class Step { Browse, AwaitProducts, AwaitPayment, AwaitOwned, AwaitConsume, Drain, Done };

    // What the answers have told the game so far; guarded by `mutex`.
    struct Shop {
        int productsAnswers = 0;
        int paymentAnswers = 0;
        int ownedAnswers = 0;
        int consumeAnswers = 0;
        std::string itemToBuy = "gems_100";
        std::vector<std::string> consumablePurchaseIds;
        std::set<std::string> grantedPurchases;
        int gems = 0;
    };

    void frame();
    // Grants a purchase once; false when it was granted before. Needs `mutex`.
    bool grant(const std::string& itemId, const std::string& purchaseId);
    void enter(Step next, std::chrono::milliseconds timeout);
    bool timedOut() const;

    Transcript& transcript;
    std::mutex mutex;
    Shop shop;

    // Game-loop state, touched by the game thread only.
    Step step = Step::Browse;
    std::chrono::steady_clock::time_point deadline;
};

}  // namespace sandbox
