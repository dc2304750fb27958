#include "VelmoraIAPRecords.h"

#include <string>

#include "IAPRecordFields.h"
#include "json98.h"

namespace velmora {
namespace fields {

// The engine's UTF-8 conversion of a C string: it ends at the first zero byte.
template <>
struct TextForm<FString> {
    static void assign(FString& to, const char* data, std::size_t size) {
        adopt(to, std::string(data, size));
    }
    static void adopt(FString& to, std::string&& bytes) {
        to = FString(UTF8_TO_TCHAR(bytes.c_str()));
    }
};

}  // namespace fields

VELMORA_DEFINE_FIELD_TABLE(BaseVo, VELMORA_BASEVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(ProductVo, VELMORA_PRODUCTVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(OwnedProductVo, VELMORA_OWNEDPRODUCTVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(PurchaseVo, VELMORA_PURCHASEVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(ConsumeVo, VELMORA_CONSUMEVO_ALL_FIELDS)

BaseVo::BaseVo(const json98::Json& json) {
    fields::readTree(*this, json);
}

ProductVo::ProductVo(const json98::Json& json) {
    fields::readTree(*this, json);
}

OwnedProductVo::OwnedProductVo(const json98::Json& json) {
    fields::readTree(*this, json);
}

PurchaseVo::PurchaseVo(const json98::Json& json) {
    fields::readTree(*this, json);
}

ConsumeVo::ConsumeVo(const json98::Json& json) {
    fields::readTree(*this, json);
}

}  // namespace velmora
