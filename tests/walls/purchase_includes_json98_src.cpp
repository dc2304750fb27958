// A unit of the purchase layer: the records' src/ is open to it (the bridge
// takes the one-pass builder), json98's src/, open to the records alone, is
// not.
#include "IAPAnswerRecords.h"
#include "json98.h"
#ifndef VELMORA_WALL_CONTROL
#include "json98_reader.h"
#endif

int velmora_wall_purchase_includes_json98_src;
