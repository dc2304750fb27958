/*
 * Plays one shopping run against the store as a state machine driven by a frame loop. Each frame
 * first dispatches the queued answers, whose callbacks update shop and saved, then looks at step
 * and either sends the next request or goes on waiting until an answer counter moves or the
 * deadline passes. Payment and owned-list answers meet in apply, which turns a reconciliation plan
 * into grants, a save and a consumption request. Call load before run, so that purchases granted
 * earlier are known, and finish after it for the answers still queued.
 */
#include "SandboxGame.h"

#include <csignal>
#include <sstream>
#include <thread>

#include "PassThrough.h"

namespace sandbox {

namespace {

const std::chrono::milliseconds framePeriod(16);

// The game's binary data, sent in Base64 and decoded from the purchase.
const std::string gameBytes = passThroughBytes();

std::string joined(const std::vector<std::string>& ids) {
    std::string text;
    for (const std::string& id : ids) {
        text += (text.empty() ? "" : ",") + id;
    }
    return text;
}

}  // namespace

const std::vector<std::string>& SandboxGame::crashSteps() {
    // These names must match the strings passed to crashPoint, because a step is found by text
    // comparison and a misspelt one is never reached.
    static const std::vector<std::string> steps = {
        "in-owned-answer", "before-payment", "after-payment", "in-payment-answer",
        "before-save",     "after-save",     "after-consume",
    };
    return steps;
}

SandboxGame::SandboxGame(Transcript& gameTranscript) : transcript(gameTranscript), answers(*this) {}

SandboxGame::SandboxGame(Transcript& gameTranscript, const Settings& gameSettings)
    : SandboxGame(gameTranscript) {
    settings = gameSettings;
}

bool SandboxGame::load(std::string& error) {
    if (settings.savePath.empty()) {
        transcript.line("no save file: the save lives in memory for this run");
        return true;
    }
    if (!SaveGame::load(settings.savePath, saved, error)) {
        return false;
    }
    transcript.line("save " + settings.savePath + ": gems " + std::to_string(saved.gems()) + ", " +
                    std::to_string(saved.grantedPurchases.size()) + " purchase id(s)");
    return true;
}

void SandboxGame::run() {
    // The listener comes first so that no answer to a later request can arrive before the queue is
    // in place.
    velmora::IAP::setListener(&answers);
    velmora::IAP::setOperationMode(1);
    transcript.line("-> setOperationMode(1)  test mode");
    if (!settings.itemToBuy.empty()) {
        shop.itemToBuy = settings.itemToBuy;
    }
    int frames = 0;
    while (step != Step::Done) {
        frame();
        ++frames;
        std::this_thread::sleep_for(framePeriod);
    }
    std::ostringstream summary;
    summary << "game loop finished after " << frames << " frames; gems: " << saved.gems()
            << ", purchases granted: " << saved.grantedPurchases.size();
    transcript.line(summary.str());
}

void SandboxGame::finish() {
    answers.dispatchLast();
}

// Sets the step and its deadline together. frame calls it before sending a request, so time spent
// inside the store call counts against the patience.
void SandboxGame::enter(Step next, std::chrono::milliseconds timeout) {
    step = next;
    deadline = std::chrono::steady_clock::now() + timeout;
}

bool SandboxGame::timedOut() const {
    return std::chrono::steady_clock::now() >= deadline;
}

void SandboxGame::crashPoint(const std::string& at) {
    // The counter moves only when the name matches, because of the short circuit: with crashAt
    // "after-save" and crashCount 2 the first save passes and the second one kills the process. An
    // empty crashAt matches no step.
    if (at == settings.crashAt && ++crashPointsReached == settings.crashCount) {
        transcript.line("crash point " + at + ": SIGKILL");
        // SIGKILL cannot be caught, so no destructor or exit handler runs; the line above survives
        // because Transcript flushes each block.
        std::raise(SIGKILL);
    }
}

void SandboxGame::frame() {
    // The answers that arrived since the last frame, delivered here on the game thread.
    answers.dispatch();
    const Shop& seen = shop;
    switch (step) {
        case Step::Reconcile:
            // What was paid for while the game was not listening.
            transcript.line("-> getOwnedList(\"all\")  reconcile on start");
            enter(Step::AwaitStartOwned, settings.patience);
            velmora::IAP::getOwnedList("all");
            break;
        case Step::AwaitStartOwned:
            // A timeout is not an error: the run moves on, and a late answer is still handled by
            // its callback at a later dispatch.
            if (seen.ownedAnswers == 0 && !timedOut()) {
                break;
            }
            step = Step::Browse;
            break;
        case Step::Browse:
            transcript.line("-> getProductDetails(\"\")  the whole catalogue");
            enter(Step::AwaitProducts, settings.patience);
            velmora::IAP::getProductDetails("");
            break;
        case Step::AwaitProducts:
            if (seen.productsAnswers == 0 && !timedOut()) {
                break;
            }
            if (seen.productsAnswers == 0) {
                transcript.line("no product list yet; buying the game's default item");
            }
            transcript.line("-> startPayment(\"" + seen.itemToBuy + "\", \"" +
                            passThroughParameter(gameBytes) + "\", true)");
            enter(Step::AwaitPayment, settings.patience);
            crashPoint("before-payment");
            velmora::IAP::startPayment(seen.itemToBuy, passThroughParameter(gameBytes), true);
            crashPoint("after-payment");
            break;
        case Step::AwaitPayment:
            if (seen.paymentAnswers == 0 && !timedOut()) {
                break;
            }
            if (seen.paymentAnswers == 0) {
                transcript.line("no payment answer yet; carrying on, it may still arrive");
            }
            transcript.line("-> getOwnedList(\"all\")");
            enter(Step::AwaitOwned, settings.patience);
            velmora::IAP::getOwnedList("all");
            break;
        case Step::AwaitOwned:
            // The counter covers the whole run: the answer to the start request makes it 1 and the
            // answer to this one makes it 2. If the first is late and comes alone now, the game
            // keeps waiting.
            if (seen.ownedAnswers < 2 && !timedOut()) {
                break;
            }
            enter(Step::Drain, 2 * settings.patience);
            break;
        case Step::Drain:
            // A payment answer that was late is still worth waiting for, and
            // so are the consumptions asked for.
            if ((seen.paymentAnswers == 0 || seen.consumeAnswers < seen.consumeRequests) &&
                !timedOut()) {
                break;
            }
            step = Step::Done;
            break;
        case Step::Done:
            break;
    }
}

// Changes the save in memory first, then writes it, then asks for the consumption. A crash between
// the last two leaves a saved id with an unconsumed purchase, which the next start can reconcile;
// in the reverse order a crash could lose an item that was paid for.
void SandboxGame::apply(const velmora::ReconciliationPlan& plan, const std::string& source) {
    for (const velmora::Grant& grant : plan.grant) {
        ++saved.grants[grant.itemId];
        // With this fault the item is counted but its id is absent from the save, so a later
        // reconciliation cannot see that the purchase was already granted.
        if (settings.plantedFault != "save-without-id") {
            saved.grantedPurchases.insert(grant.purchaseId);
        }
        transcript.line(source == "payment"
                            ? "granted " + grant.itemId + " for purchase " + grant.purchaseId
                            : "recovered " + grant.itemId + " from the owned list: purchase " +
                                  grant.purchaseId);
    }
    for (const std::string& id : plan.forget) {
        saved.grantedPurchases.erase(id);
    }
    std::vector<std::string> toConsume;
    for (const std::string& id : plan.consume) {
        // A payment answer and the owned list after it can both name the same purchase; the id
        // requested for the first is skipped for the second.
        if (shop.consumeRequested.count(id) == 0) {
            toConsume.push_back(id);
        }
    }
    if (settings.plantedFault == "consume-before-save") {
        consume(toConsume);
        toConsume.clear();
    }
    // A plan that only consumes changes nothing in the save, so no write happens and neither save
    // crash point is reached.
    if (!plan.grant.empty() || !plan.forget.empty()) {
        // 1. The grants and their ids in one save ...
        crashPoint("before-save");
        save();
        crashPoint("after-save");
    }
    // 2. ... and only then the consumption.
    if (toConsume.empty() && source == "owned list") {
        transcript.line("nothing to consume");
    }
    consume(toConsume);
}

void SandboxGame::save() {
    std::string error;
    if (settings.savePath.empty()) {
        return;
    }
    if (!saved.store(settings.savePath, error)) {
        transcript.line("SAVE FAILED: " + error);
        return;
    }
    transcript.line("saved: gems " + std::to_string(saved.gems()) + ", " +
                    std::to_string(saved.grantedPurchases.size()) + " purchase id(s)");
}

void SandboxGame::consume(const std::vector<std::string>& purchaseIds) {
    if (purchaseIds.empty()) {
        return;
    }
    transcript.line("-> consumePurchasedItems(\"" + joined(purchaseIds) + "\")");
    shop.consumeRequested.insert(purchaseIds.begin(), purchaseIds.end());
    // Counts calls, not ids: one request for three purchases raises it by 1, and the Drain step
    // expects one answer for it.
    ++shop.consumeRequests;
    velmora::IAP::consumePurchasedItems(joined(purchaseIds));
    crashPoint("after-consume");
}

void SandboxGame::onGetProducts(int code, const std::string& text,
                                const std::vector<velmora::ProductVo>& products) {
    transcript.answer("onGetProducts", code, text, products);
    // Counted whatever the code, so a failed answer without products also ends the wait and leaves
    // itemToBuy unchanged.
    ++shop.productsAnswers;
    if (!settings.itemToBuy.empty()) {
        return;
    }
    for (const velmora::ProductVo& product : products) {
        if (product.mConsumableYN) {
            shop.itemToBuy = product.mItemId;
            break;
        }
    }
}

void SandboxGame::onPayment(int code, const std::string& text,
                            const velmora::PurchaseVo& purchase) {
    transcript.answer("onPayment", code, text, purchase);
    reportPassThrough(transcript, purchase.mPassThroughParam, gameBytes);
    // Counted before the checks below, so a failed or unusable answer also ends the wait.
    ++shop.paymentAnswers;
    crashPoint("in-payment-answer");
    if (code != 0) {
        transcript.line("payment failed (code " + std::to_string(code) + "): nothing granted");
        return;
    }
    if (purchase.mPurchaseId.empty() || purchase.mItemId.empty()) {
        transcript.line("payment answer unusable (no purchase id): nothing granted");
        return;
    }
    // Only a message: the answer still goes to reconcile, which is given the granted ids and so
    // can tell it from a new purchase.
    if (saved.grantedPurchases.contains(purchase.mPurchaseId)) {
        transcript.line("duplicate answer for " + purchase.mPurchaseId + " ignored");
    }
    shop.run.payment(code, purchase);
    apply(velmora::reconcile(saved.grantedPurchases, shop.run), "payment");
}

void SandboxGame::onGetOwnedProducts(int code, const std::string& text,
                                     const std::vector<velmora::OwnedProductVo>& ownedProducts) {
    transcript.answer("onGetOwnedProducts", code, text, ownedProducts);
    ++shop.ownedAnswers;
    crashPoint("in-owned-answer");
    // A failed list says nothing about what is owned, so nothing is granted, forgotten or consumed
    // from it.
    if (code != 0) {
        transcript.line("owned list failed (code " + std::to_string(code) + "): kept for later");
        return;
    }
    // The owned list is the store's truth: a purchase whose answer was lost,
    // unusable or never saved is granted here, before it is consumed.
    apply(velmora::reconcile(ownedProducts, saved.grantedPurchases, shop.run), "owned list");
}

void SandboxGame::onConsumePurchasedItems(int code, const std::string& text,
                                          const std::vector<velmora::ConsumeVo>& results) {
    transcript.answer("onConsumePurchasedItems", code, text, results);
    ++shop.consumeAnswers;
    // Recorded in run, which is handed to every later reconcile call.
    shop.run.consumption(code, results);
}

}  // namespace sandbox
