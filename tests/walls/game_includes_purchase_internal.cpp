// A game's source, linking the shipped library: the facade and the bridge are
// in reach; the wrapper's contract, which the library alone reads, is not.
#include "IAP.h"
#include "IAPJniWrapper.h"
#ifndef VELMORA_WALL_CONTROL
#include "WrapperContract.h"
#endif

int velmora_wall_game_includes_purchase_internal;
