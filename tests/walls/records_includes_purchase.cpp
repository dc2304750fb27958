// A unit of the records layer: its own headers, its src/ and json98's are in
// reach; the purchase layer, above it, is not.
#include "IAPAnswerRecords.h"
#include "IAPRecords.h"
#include "json98.h"
#ifndef VELMORA_WALL_CONTROL
#include "IAPListener.h"
#endif

int velmora_wall_records_includes_purchase;
