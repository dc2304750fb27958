// A game's whole purchase flow in C++ against the installed sandbox store,
// the way the README tells it: the game's listener behind an
// IAPQueuedListener, registered for the game's lifetime with a
// ListenerRegistration, answers dispatched once a frame and a last time at
// shutdown. On the way: a malformed answer, a cancelled payment, a payment
// answered twice and granted once, binary pass-through data carried in
// Base64 and returned byte-exact, a consumption, and an answer that arrives
// only while the store stops. Prints what it checked; exits non-zero on a
// failure.
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <velmora/IAP.h>
#include <velmora/IAPQueuedListener.h>
#include <velmora/ListenerRegistration.h>
#include <velmora/VelmoraSandbox.h>
#include <velmora/base64.h>

namespace {

int failures = 0;

void check(bool condition, const char* what) {
    std::printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) {
        ++failures;
    }
}

// The game's listener: called only from dispatch(), on the game thread, so
// it touches the game's state without a lock.
class Shop : public velmora::IAPListener {
  public:
    int productAnswers = 0;
    std::vector<std::string> products;
    std::vector<int> paymentCodes;
    std::set<std::string> granted;  // purchase ids already granted
    int grants = 0;
    std::string passThrough;  // the pass-through text of the last grant
    std::vector<std::string> consumeStatuses;
    int ownedAnswers = 0;

    void onGetProducts(int, const std::string&,
                       const std::vector<velmora::ProductVo>& list) override {
        ++productAnswers;
        products.clear();
        for (const velmora::ProductVo& product : list) {
            products.push_back(product.mItemId);
        }
    }
    void onPayment(int code, const std::string&, const velmora::PurchaseVo& purchase) override {
        paymentCodes.push_back(code);
        // An answer may come more than once: grant each purchase once.
        if (code == 0 && !purchase.mPurchaseId.empty() &&
            granted.insert(purchase.mPurchaseId).second) {
            ++grants;
            passThrough = purchase.mPassThroughParam;
        }
    }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& results) override {
        for (const velmora::ConsumeVo& result : results) {
            consumeStatuses.push_back(result.mStatusCode);
        }
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {
        ++ownedAnswers;
    }
};

// The game loop, cut down: one dispatch a frame until `done` holds or the
// frames run out.
template <typename Done>
void frames(velmora::IAPQueuedListener& answers, Done done, int count = 300) {
    for (int frame = 0; frame < count && !done(); ++frame) {
        answers.dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Binary data the game wants back with its purchase: every byte value.
std::string everyByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// The game's session against the store; the store stops on return, after
// delivering every answer still due.
bool play(Shop& shop, velmora::IAPQueuedListener& answers) {
    velmora::sandbox::SandboxVm::Options options;  // the installed jar and library
    options.checkJni = true;
    options.script =
        "getProductDetails:malformed,startPayment:cancel,startPayment:duplicate,"
        "getOwnedList:late";
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> store =
        velmora::sandbox::SandboxVm::start(options, error);
    if (!store) {
        std::fprintf(stderr, "sandbox: %s\n", error.c_str());
        return false;
    }

    velmora::IAP::getProductDetails("gems_100,no_ads");  // answered with half its JSON
    frames(answers, [&] { return shop.productAnswers == 1; });
    check(shop.productAnswers == 1 && shop.products.size() <= 2,
          "a malformed answer arrives once, with what could be read");
    velmora::IAP::getProductDetails("gems_100");
    frames(answers, [&] { return shop.productAnswers == 2; });
    check(shop.products == std::vector<std::string>{"gems_100"}, "the catalogue, asked again");

    velmora::IAP::startPayment("gems_100", "", true);  // the player cancels
    frames(answers, [&] { return shop.paymentCodes.size() == 1; });
    check(shop.paymentCodes == std::vector<int>{1} && shop.grants == 0,
          "a cancelled payment grants nothing");

    // Binary data travels as Base64 text; the record gives that text back.
    const std::string bytes = everyByte();
    const std::string encoded = base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                              static_cast<unsigned int>(bytes.size()));
    velmora::IAP::startPayment("gems_100", encoded, false);  // answered twice
    frames(answers, [&] { return shop.paymentCodes.size() == 3; });
    check(shop.paymentCodes == (std::vector<int>{1, 0, 0}) && shop.grants == 1,
          "a payment answered twice is granted once");
    check(base64_decode(shop.passThrough) == bytes, "all 256 byte values come back byte-exact");

    if (!shop.granted.empty()) {
        velmora::IAP::consumePurchasedItems(*shop.granted.begin());
    }
    frames(answers, [&] { return !shop.consumeStatuses.empty(); });
    check(shop.consumeStatuses == std::vector<std::string>{"0"}, "the granted purchase consumed");

    // The last request: its answer comes only after the game loop has ended.
    velmora::IAP::getOwnedList("all");
    const auto never = [] { return false; };
    frames(answers, never, 20);
    check(shop.ownedAnswers == 0, "the late answer has not arrived when the game loop ends");
    return true;
}

}  // namespace

int main() {
    Shop shop;
    velmora::IAPQueuedListener answers(shop);
    const velmora::ListenerRegistration registration(answers);
    if (!play(shop, answers)) {
        return 1;
    }
    // The store has stopped: what it delivered meanwhile is still queued.
    answers.dispatchLast();
    check(shop.ownedAnswers == 1, "the last dispatch delivers the answer of the stopping store");
    check(velmora::IAP::getListener() == nullptr, "nothing registered after the last dispatch");
    std::printf("purchase flow: %s\n", failures == 0 ? "passed" : "failed");
    return failures == 0 ? 0 : 1;
}
