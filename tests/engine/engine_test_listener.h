#pragma once

// What the editor tests share: the category and warning every store operation
// writes, and a listener mock (registered strict, so any call of it fails).

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "CoreMinimal.h"
#include "VelmoraIAPListener.h"

namespace velmora_test {

const TCHAR* const kCategory = TEXT("VelmoraIAP_Native");
const TCHAR* const kWarning = TEXT("Velmora IAP is not supported on this platform");

class MockListener : public velmora::IAPListener {
  public:
    MOCK_METHOD(void, onGetProducts,
                (int, const std::string&, const std::vector<velmora::ProductVo>&), (override));
    MOCK_METHOD(void, onGetOwnedProducts,
                (int, const std::string&, const std::vector<velmora::OwnedProductVo>&), (override));
    MOCK_METHOD(void, onPayment, (int, const std::string&, const velmora::PurchaseVo&), (override));
    MOCK_METHOD(void, onConsumePurchasedItems,
                (int, const std::string&, const std::vector<velmora::ConsumeVo>&), (override));
};

}  // namespace velmora_test
