#pragma once

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "IAP.h"
#include "IAPListener.h"
#include "IAPQueuedListener.h"
#include "IAPReconciliation.h"
#include "SaveGame.h"
#include "Transcript.h"

namespace sandbox {

// A tiny game that shops once: it reconciles what the store says the player
// owns with its save, lists the store's products, buys a consumable with a
// pass-through parameter, lists what the user owns and consumes what it has
// granted (a purchase granted late too), all from a frame-paced game loop.
//
// Every grant follows one protocol: grant and record the purchase id in one
// save, then consume; on start and after every owned list, reconcile. So a
// purchase is granted exactly once, whatever answer comes twice, late or
// never, and wherever the game is killed.
//
// The game is its own store listener, but it registers an IAPQueuedListener
// in its place: the store's Java thread only queues each answer, and every
// frame begins by dispatching the queue, so the callbacks run on the game
// thread and touch the shop state without a lock. Nothing in a callback
// blocks, throws, or keeps a reference to the records it was given.
class SandboxGame : public velmora::IAPListener {
  public:
    struct Settings {
        // The save file; empty keeps the save in memory for this run only.
        std::string savePath;
        // What to buy; empty: the first consumable of the product list.
        std::string itemToBuy;
        // How long to wait for an answer before carrying on.
        std::chrono::milliseconds patience{2000};
        // For the crash soak: the game kills itself with SIGKILL the
        // crashCount-th time it reaches the step crashAt (see crashSteps()).
        std::string crashAt;
        int crashCount = 1;
        // For the crash soak: a broken protocol that it must catch
        // ("consume-before-save" or "save-without-id").
        std::string plantedFault;
    };
    // The steps a crash can be asked at, in the order a run meets them.
    static const std::vector<std::string>& crashSteps();

    explicit SandboxGame(Transcript& transcript);
    SandboxGame(Transcript& transcript, const Settings& settings);

    // Reads the save; false with the reason when it is unreadable.
    bool load(std::string& error);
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
    enum class Step {
        Reconcile,
        AwaitStartOwned,
        Browse,
        AwaitProducts,
        AwaitPayment,
        AwaitOwned,
        Drain,
        Done
    };

    // What the answers have told the game so far.
    struct Shop {
        int productsAnswers = 0;
        int paymentAnswers = 0;
        int ownedAnswers = 0;
        int consumeAnswers = 0;
        std::string itemToBuy = "gems_100";
        // This run's answers, for the reconciliation.
        velmora::RunAnswers run;
        // Consumptions asked for in this run: asked once per run.
        std::set<std::string> consumeRequested;
        int consumeRequests = 0;
    };

    void frame();
    // Grants what the plan says in one save, then consumes; `source` says
    // where the purchases came from, for the transcript.
    void apply(const velmora::ReconciliationPlan& plan, const std::string& source);
    void consume(const std::vector<std::string>& purchaseIds);
    void save();
    void crashPoint(const std::string& step);
    void enter(Step next, std::chrono::milliseconds timeout);
    bool timedOut() const;

    Transcript& transcript;
    // Registered with IAP in the game's place; hands the answers to the game.
    velmora::IAPQueuedListener answers;
    Settings settings;
    int crashPointsReached = 0;

    // Touched by the game thread only, the callbacks included.
    SaveGame saved;
    Shop shop;
    Step step = Step::Reconcile;
    std::chrono::steady_clock::time_point deadline;
};

}  // namespace sandbox
