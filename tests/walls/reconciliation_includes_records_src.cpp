// A unit of the reconciliation: the records' public headers are in reach,
// their src/ is not.
#include "IAPReconciliation.h"
#include "IAPRecords.h"
#ifndef VELMORA_WALL_CONTROL
#include "IAPAnswerRecords.h"
#endif

int velmora_wall_reconciliation_includes_records_src;
