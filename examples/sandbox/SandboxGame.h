#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "IAP.h"
#include "IAPListener.h"
#include "IAPQueuedListener.h"
#include "Transcript.h"

namespace sandbox {

// A tiny game that shops once: it lists the store's products, buys a
// consumable with a pass-through parameter, lists what the user owns and
// consumes the consumables (a purchase granted late too), all from a
// frame-paced game loop.
//
// The game is its own store listener, but it registers an IAPQueuedListener
// in its place: the store's Java thread only queues each answer, and every
// frame begins by dispatching the queue, so the callbacks run on the game
// thread and touch the shop state without a lock. Nothing in a callback
// blocks, throws, or keeps a reference to the records it was given.
class SandboxGame : public velmora::IAPListener {
  public:
    explicit SandboxGame(Transcript& transcript);

    // Runs the game loop until the shopping is done or has timed out.
    void run();
    // The last dispatch: takes the queue out of IAP and delivers the answers
    // that arrived after the game loop ended; called once the store has stopped.
    void finish();

    void onGetProducts(int code, const std::string& text,
                       const std::vector<velmora::ProductVo>& products) override;
    void onGetOwnedProducts(int code, const std::string& text,
                            const std::vector<velmora::OwnedProductVo>& ownedProducts) override;
    void onPayment(int code, const std::string& text, const velmora::PurchaseVo& purchase) override;
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<velmora::ConsumeVo>& results) override;

  private:
    enum class Step { Browse, AwaitProducts, AwaitPayment, AwaitOwned, AwaitConsume, Drain, Done };

    // What the answers have told the game so far.
    struct Shop {
        int productsAnswers = 0;
        int paymentAnswers = 0;
        int ownedAnswers = 0;
        int consumeAnswers = 0;
        std::string itemToBuy = "gems_100";
        int consumeRequests = 0;
        std::vector<std::string> consumablePurchaseIds;
        // Consumables granted after the owned list was read: a late payment.
        std::vector<std::string> lateConsumablePurchaseIds;
        // A real game keeps these in its save data: the same answer can come
        // twice, or again after a restart.
        std::set<std::string> grantedPurchases;
        int gems = 0;
    };

    void frame();
    void consume(const std::vector<std::string>& purchaseIds);
    // Grants a purchase once; false when it was granted before.
    bool grant(const std::string& itemId, const std::string& purchaseId);
    void enter(Step next, std::chrono::milliseconds timeout);
    bool timedOut() const;

    Transcript& transcript;
    // Registered with IAP in the game's place; hands the answers to the game.
    velmora::IAPQueuedListener answers;

    // Touched by the game thread only, the callbacks included.
    Shop shop;
    Step step = Step::Browse;
    std::chrono::steady_clock::time_point deadline;
};

}  // namespace sandbox
