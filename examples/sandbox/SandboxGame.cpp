#include "SandboxGame.h"

#include <sstream>
#include <thread>

#include "PassThrough.h"

namespace sandbox {

namespace {

const std::chrono::milliseconds framePeriod(16);
const std::chrono::milliseconds answerTimeout(2000);
const std::chrono::milliseconds drainTimeout(4000);
const int gemsPerPouch = 100;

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

SandboxGame::SandboxGame(Transcript& gameTranscript) : transcript(gameTranscript), answers(*this) {}

void SandboxGame::run() {
    velmora::IAP::setListener(&answers);
    velmora::IAP::setOperationMode(1);
    transcript.line("-> setOperationMode(1)  test mode");
    int frames = 0;
    while (step != Step::Done) {
        frame();
        ++frames;
        std::this_thread::sleep_for(framePeriod);
    }
    std::ostringstream summary;
    summary << "game loop finished after " << frames << " frames; gems: " << shop.gems
            << ", purchases granted: " << shop.grantedPurchases.size();
    transcript.line(summary.str());
}

void SandboxGame::finish() {
    answers.dispatch();
}

void SandboxGame::enter(Step next, std::chrono::milliseconds timeout) {
    step = next;
    deadline = std::chrono::steady_clock::now() + timeout;
}

bool SandboxGame::timedOut() const {
    return std::chrono::steady_clock::now() >= deadline;
}

void SandboxGame::frame() {
    // The answers that arrived since the last frame, delivered here on the game thread.
    answers.dispatch();
    const Shop& seen = shop;
    switch (step) {
        case Step::Browse:
            transcript.line("-> getProductDetails(\"\")  the whole catalogue");
            enter(Step::AwaitProducts, answerTimeout);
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
            enter(Step::AwaitPayment, answerTimeout);
            velmora::IAP::startPayment(seen.itemToBuy, passThroughParameter(gameBytes), true);
            break;
        case Step::AwaitPayment:
            if (seen.paymentAnswers == 0 && !timedOut()) {
                break;
            }
            if (seen.paymentAnswers == 0) {
                transcript.line("no payment answer yet; carrying on, it may still arrive");
            }
            transcript.line("-> getOwnedList(\"all\")");
            enter(Step::AwaitOwned, answerTimeout);
            velmora::IAP::getOwnedList("all");
            break;
        case Step::AwaitOwned:
            if (seen.ownedAnswers == 0 && !timedOut()) {
                break;
            }
            if (seen.consumablePurchaseIds.empty()) {
                transcript.line("nothing to consume");
                enter(Step::Drain, drainTimeout);
                break;
            }
            consume(seen.consumablePurchaseIds);
            break;
        case Step::AwaitConsume:
            if (seen.consumeAnswers < seen.consumeRequests && !timedOut()) {
                break;
            }
            enter(Step::Drain, drainTimeout);
            break;
        case Step::Drain:
            // A payment answer that was late is still worth waiting for.
            if (seen.paymentAnswers == 0 && !timedOut()) {
                break;
            }
            if (!seen.lateConsumablePurchaseIds.empty()) {
                const std::vector<std::string> late = seen.lateConsumablePurchaseIds;
                shop.lateConsumablePurchaseIds.clear();
                consume(late);
                break;
            }
            step = Step::Done;
            break;
        case Step::Done:
            break;
    }
}

void SandboxGame::consume(const std::vector<std::string>& purchaseIds) {
    transcript.line("-> consumePurchasedItems(\"" + joined(purchaseIds) + "\")");
    enter(Step::AwaitConsume, answerTimeout);
    ++shop.consumeRequests;
    velmora::IAP::consumePurchasedItems(joined(purchaseIds));
}

bool SandboxGame::grant(const std::string& itemId, const std::string& purchaseId) {
    if (!shop.grantedPurchases.insert(purchaseId).second) {
        return false;
    }
    shop.gems += itemId == "gems_100" ? gemsPerPouch : 0;
    return true;
}

void SandboxGame::onGetProducts(int code, const std::string& text,
                                const std::vector<velmora::ProductVo>& products) {
    transcript.answer("onGetProducts", code, text, products);
    ++shop.productsAnswers;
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
    ++shop.paymentAnswers;
    if (code != 0) {
        transcript.line("payment failed (code " + std::to_string(code) + "): nothing granted");
    } else if (purchase.mPurchaseId.empty() || purchase.mItemId.empty()) {
        transcript.line("payment answer unusable (no purchase id): nothing granted");
    } else if (!grant(purchase.mItemId, purchase.mPurchaseId)) {
        transcript.line("duplicate answer for " + purchase.mPurchaseId + " ignored");
    } else {
        transcript.line("granted " + purchase.mItemId + " for purchase " + purchase.mPurchaseId);
        // The owned list was read before this answer came: consume it now.
        if (purchase.mConsumableYN && shop.ownedAnswers > 0) {
            shop.lateConsumablePurchaseIds.push_back(purchase.mPurchaseId);
        }
    }
}

void SandboxGame::onGetOwnedProducts(int code, const std::string& text,
                                     const std::vector<velmora::OwnedProductVo>& ownedProducts) {
    transcript.answer("onGetOwnedProducts", code, text, ownedProducts);
    ++shop.ownedAnswers;
    shop.consumablePurchaseIds.clear();
    for (const velmora::OwnedProductVo& owned : ownedProducts) {
        if (!owned.mConsumableYN || owned.mPurchaseId.empty()) {
            continue;
        }
        // The owned list is the store's truth: a consumable whose payment
        // answer was lost or unusable is granted here, before it is consumed.
        if (grant(owned.mItemId, owned.mPurchaseId)) {
            transcript.line("recovered " + owned.mItemId + " from the owned list: purchase " +
                            owned.mPurchaseId);
        }
        shop.consumablePurchaseIds.push_back(owned.mPurchaseId);
    }
}

void SandboxGame::onConsumePurchasedItems(int code, const std::string& text,
                                          const std::vector<velmora::ConsumeVo>& results) {
    transcript.answer("onConsumePurchasedItems", code, text, results);
    ++shop.consumeAnswers;
}

}  // namespace sandbox
