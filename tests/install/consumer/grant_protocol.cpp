// The README's grant protocol as a game writes it from the installed headers
// alone: a listener, a save, each plan applied. Run against the installed
// sandbox store with a state file, it buys one pouch of gems.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <velmora/IAP.h>
#include <velmora/IAPQueuedListener.h>
#include <velmora/IAPReconciliation.h>
#include <velmora/ListenerRegistration.h>
#include <velmora/VelmoraSandbox.h>

// The game's save: its gems and the purchase ids it granted, in one file.
struct Save {
    int gems = 0;
    velmora::PurchaseIdSet granted;
};

Save readSave(const std::string& path) {
    Save save;
    std::ifstream in(path);
    std::stringstream rest;
    if (in >> save.gems && in.get() == '\n') {
        rest << in.rdbuf();
        velmora::PurchaseIdSet::parse(rest.str(), save.granted);
    }
    return save;
}

// One atomic write: a new file, flushed to the disk, renamed over the old.
bool writeSave(const Save& save, const std::string& path) {
    const std::string temporary = path + ".tmp";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    const std::string text = std::to_string(save.gems) + "\n" + save.granted.serialize();
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size() &&
                         std::fflush(out) == 0 && fsync(fileno(out)) == 0;
    return std::fclose(out) == 0 && written && std::rename(temporary.c_str(), path.c_str()) == 0;
}

// Wrapped in a velmora::IAPQueuedListener: called on the game thread.
class Shop : public velmora::IAPListener {
  public:
    explicit Shop(const std::string& savePath) : path(savePath), save(readSave(savePath)) {}

    void onPayment(int code, const std::string&, const velmora::PurchaseVo& purchase) override {
        run.payment(code, purchase);
        apply(velmora::reconcile(save.granted, run));
    }
    void onGetOwnedProducts(int code, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        if (code == 0) {  // asked for with "all"
            apply(velmora::reconcile(owned, save.granted, run));
        }
    }
    void onConsumePurchasedItems(int code, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& results) override {
        run.consumption(code, results);
    }
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {}

    int gems() const { return save.gems; }

  private:
    void apply(const velmora::ReconciliationPlan& plan) {
        Save next = save;
        for (const velmora::Grant& grant : plan.grant) {
            next.gems += grant.itemId == "gems_100" ? 100 : 0;
            next.granted.insert(grant.purchaseId);
        }
        for (const std::string& id : plan.forget) {
            next.granted.erase(id);
        }
        // 1. The grants and their ids in one save ...
        if ((!plan.grant.empty() || !plan.forget.empty()) && !writeSave(next, path)) {
            return;  // nothing granted: the next owned list offers it again
        }
        save = next;
        // 2. ... and only then the consumption.
        std::string ids;
        for (const std::string& id : plan.consume) {
            ids += (ids.empty() ? "" : ",") + id;
        }
        if (!ids.empty()) {
            velmora::IAP::consumePurchasedItems(ids);
        }
    }

    const std::string path;
    Save save;
    velmora::RunAnswers run;
};

namespace {

void frames(velmora::IAPQueuedListener& answers, int count) {
    for (int frame = 0; frame < count; ++frame) {
        answers.dispatch();
        usleep(10 * 1000);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    Shop shop(dir + "/game.save");
    velmora::IAPQueuedListener answers(shop);
    const velmora::ListenerRegistration registration(answers);
    velmora::sandbox::SandboxVm::Options options;
    options.stateFile = dir + "/store.state";
    options.quietLog = true;
    options.vmOptions = {"-Dvelmora.sandbox.answerDelayMs=5"};
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> store =
        velmora::sandbox::SandboxVm::start(options, error);
    if (!store) {
        std::fprintf(stderr, "sandbox: %s\n", error.c_str());
        return 1;
    }
    velmora::IAP::getOwnedList("all");  // on start
    frames(answers, 20);
    velmora::IAP::startPayment("gems_100", "", false);
    frames(answers, 30);
    velmora::IAP::getOwnedList("all");  // after the payment
    frames(answers, 20);
    store.reset();
    answers.dispatchLast();
    std::printf("grant protocol: gems %d\n", shop.gems());
    return shop.gems() == 100 ? 0 : 1;
}
