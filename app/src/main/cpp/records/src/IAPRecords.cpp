#include "IAPRecords.h"

#include "IAPRecordTables.h"

namespace velmora {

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
