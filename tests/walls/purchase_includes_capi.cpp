// A unit of the purchase layer: the records and its own src/ are in reach;
// the C interface, built on the purchase layer, is not.
#include "IAP.h"
#include "IAPRecords.h"
#include "WrapperContract.h"
#ifndef VELMORA_WALL_CONTROL
#include "IAPCInterface.h"
#endif

int velmora_wall_purchase_includes_capi;
