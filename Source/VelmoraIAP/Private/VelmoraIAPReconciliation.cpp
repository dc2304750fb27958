#include "VelmoraIAPReconciliation.h"

#include <string>

#include "VelmoraIAPLog.h"

namespace velmora {
namespace reconciliation {

void LogUnrecordablePurchase(const FString& PurchaseId, const FString& ItemId) {
    // The id as received, its line breaks made visible: one line, which
    // support can match with the store's records.
    std::basic_string<TCHAR> Shown;
    for (int32 Index = 0; Index < PurchaseId.Len(); ++Index) {
        const TCHAR C = (*PurchaseId)[Index];
        if (C == TEXT('\n')) {
            Shown += TEXT("\\n");
        } else if (C == TEXT('\r')) {
            Shown += TEXT("\\r");
        } else if (C == TEXT('\\')) {
            Shown += TEXT("\\\\");
        } else {
            Shown += C;
        }
    }
    UE_LOG(VelmoraIAP_Native, Warning,
           TEXT("Paid purchase of %s with purchase id \"%s\" cannot be recorded in the save (an "
                "empty id, or one with a line break): not granted, not consumed; see "
                "Plan.unrecordable."),
           *ItemId, Shown.c_str());
}

}  // namespace reconciliation
}  // namespace velmora
