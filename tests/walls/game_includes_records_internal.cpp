// A game's source, linking the shipped library: the records and what it uses
// of them are in reach; the field tables behind the records are not.
#include "IAP.h"
#include "IAPRecords.h"
#ifndef VELMORA_WALL_CONTROL
#include "IAPRecordFields.h"
#endif

int velmora_wall_game_includes_records_internal;
