// Uses each layer of the installed SDK through its public headers, so that
// building, linking and running this program shows the package is complete:
// headers, their include paths (JNI's included), the exported symbols, and
// the version header that agrees with the package's version.
#include <cstdio>
#include <string>
#include <vector>

#include <velmora/IAP.h>
#include <velmora/base64.h>
#include <velmora/jnicpp11.h>
#include <velmora/json98.h>

namespace {

class GameListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {}
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {}
    void onPayment(int, const std::string&, const velmora::PurchaseVo&) override {}
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}
};

int failures = 0;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "consumer: %s failed\n", what);
        ++failures;
    }
}

}  // namespace

int main() {
    const std::string numbers = std::to_string(VELMORA_IAP_VERSION_MAJOR) + "." +
                                std::to_string(VELMORA_IAP_VERSION_MINOR) + "." +
                                std::to_string(VELMORA_IAP_VERSION_PATCH);
    check(numbers == VELMORA_IAP_VERSION_STRING && numbers == PACKAGE_VERSION,
          "version header (IAP.h) against the package's version");

    const json98::Json answer =
        json98::Json::parse(R"([{"mItemId":"gem_pack","mItemPrice":0.99,"mConsumableYN":"Y"}])");
    check(answer.is_valid() && answer[0]["mItemId"].string_value() == "gem_pack", "json98 parse");

    const velmora::ProductVo product(answer[0]);
    check(product.mItemId == "gem_pack" && product.mConsumableYN, "ProductVo from JSON");

    const std::string bytes("pass\0through", 12);
    const std::string text =
        base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    check(text == "cGFzcwB0aHJvdWdo" && base64_decode(text) == bytes, "base64 round trip");

    // No Java VM in this process: the JNI layer has none, and the listener
    // slot needs none.
    check(jnicpp11::Jni::getJvm() == nullptr, "no VM before JNI_OnLoad");
    GameListener listener;
    velmora::IAP::setListener(&listener);
    check(velmora::IAP::getListener() == &listener, "setListener");
    velmora::IAP::removeListener();
    check(velmora::IAP::getListener() == nullptr, "removeListener");

    if (failures == 0) {
        std::printf("consumer: installed VelmoraIAP works\n");
    }
    return failures == 0 ? 0 : 1;
}
