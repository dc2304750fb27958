#pragma once

// The library's records' tables, from their full lists: what the
// constructors and the one-pass builder read through.

#include "IAPRecordFields.h"
#include "IAPRecords.h"

namespace velmora {

VELMORA_DEFINE_FIELD_TABLE(BaseVo, VELMORA_BASEVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(ProductVo, VELMORA_PRODUCTVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(OwnedProductVo, VELMORA_OWNEDPRODUCTVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(PurchaseVo, VELMORA_PURCHASEVO_ALL_FIELDS)
VELMORA_DEFINE_FIELD_TABLE(ConsumeVo, VELMORA_CONSUMEVO_ALL_FIELDS)

}  // namespace velmora
