// A game restarted against the installed sandbox store, which remembers its
// purchases in a state file. The first run pays for gems, but the answer
// never comes (the store's "unanswered" outcome: the game was gone before
// it arrived). The second run reconciles the owned list with its save on
// start: it grants the gems once, records the id in the same save, then
// consumes them.
//   sandbox_restart first|second FOLDER
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "IAPQueuedListener.h"
#include "IAPReconciliation.h"
#include "VelmoraSandbox.h"

namespace {

class Game : public velmora::IAPListener {
  public:
    explicit Game(const std::string& folder) : savePath(folder + "/save.txt") {
        std::ifstream in(savePath);
        std::stringstream text;
        text << in.rdbuf();
        velmora::PurchaseIdSet::parse(text.str(), granted);
    }

    void onPayment(int code, const std::string&, const velmora::PurchaseVo& purchase) override {
        ++payments;
        run.payment(code, purchase);
        apply(velmora::reconcile(granted, run));
    }
    void onGetOwnedProducts(int code, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        ++ownedLists;
        for (const velmora::OwnedProductVo& item : owned) {
            std::printf("owned: %s %s\n", item.mItemId.c_str(), item.mPurchaseId.c_str());
        }
        if (code == 0) {
            apply(velmora::reconcile(owned, granted, run));
        }
    }
    void onConsumePurchasedItems(int code, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& results) override {
        run.consumption(code, results);
        for (const velmora::ConsumeVo& result : results) {
            std::printf("consumed: %s status %s\n", result.mPurchaseId.c_str(),
                        result.mStatusCode.c_str());
            ++consumed;
        }
    }
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {}

    int payments = 0;
    int ownedLists = 0;
    int consumed = 0;
    int gems = 0;

  private:
    // The protocol: grant and record the ids in one save, then consume.
    void apply(const velmora::ReconciliationPlan& plan) {
        for (const velmora::Grant& grant : plan.grant) {
            granted.insert(grant.purchaseId);
            gems += grant.itemId == "gems_100" ? 100 : 0;
            std::printf("granted: %s %s\n", grant.itemId.c_str(), grant.purchaseId.c_str());
        }
        for (const std::string& id : plan.forget) {
            granted.erase(id);
        }
        if (!plan.grant.empty() || !plan.forget.empty()) {
            const std::string temporary = savePath + ".tmp";
            std::ofstream(temporary) << granted.serialize() << std::flush;
            std::rename(temporary.c_str(), savePath.c_str());
        }
        std::string ids;
        for (const std::string& id : plan.consume) {
            ids += (ids.empty() ? "" : ",") + id;
        }
        if (!ids.empty()) {
            velmora::IAP::consumePurchasedItems(ids);
        }
    }

    const std::string savePath;
    velmora::PurchaseIdSet granted;
    velmora::RunAnswers run;
};

void frames(velmora::IAPQueuedListener& answers, int count) {
    for (int frame = 0; frame < count; ++frame) {
        answers.dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: sandbox_restart first|second FOLDER\n");
        return 2;
    }
    const std::string run = argv[1];
    const std::string folder = argv[2];
    Game game(folder);
    velmora::IAPQueuedListener answers(game);
    {
        velmora::sandbox::SandboxVm::Options options;  // the installed jar and library
        options.stateFile = folder + "/store.state";
        options.quietLog = true;
        options.checkJni = true;
        std::string error;
        std::unique_ptr<velmora::sandbox::SandboxVm> store =
            velmora::sandbox::SandboxVm::start(options, error);
        if (!store || (run == "first" && !store->script("startPayment:unanswered", error))) {
            std::fprintf(stderr, "sandbox: %s\n", error.c_str());
            return 1;
        }
        velmora::IAP::setListener(&answers);
        velmora::IAP::getOwnedList("all");  // reconcile on start
        frames(answers, 30);
        if (run == "first") {
            velmora::IAP::startPayment("gems_100", "", true);
            frames(answers, 40);
        }
    }
    answers.dispatch();
    velmora::IAP::removeListener();
    std::printf("%s run: %d payment answer(s), %d owned list(s), %d consumed, gems %d\n",
                run.c_str(), game.payments, game.ownedLists, game.consumed, game.gems);
    return 0;
}
