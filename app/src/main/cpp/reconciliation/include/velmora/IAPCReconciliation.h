/*
 * The reconciliation for the C interface: exactly-once granting, with the
 * rules of IAPReconciliation.h's reconcile(), over the answers' JSON texts as
 * the C callbacks receive them and the purchase ids the game's save holds.
 * It keeps nothing between calls but what the game hands it, and writes no
 * file. The protocol is the same:
 *
 *   1. grant each purchase of plan.grant and record its id in the same save
 *      (one atomic write: a new file, flushed to the disk, renamed over the
 *      old one);
 *   2. then consume plan.consume;
 *   3. on start, and after every owned list, reconcile (and after each
 *      payment answer, with the run's answers alone).
 *
 *     VelmoraIAPRunAnswers* run = VelmoraIAP_createRunAnswers();
 *     ... in the payment callback: VelmoraIAP_addPaymentAnswer(run, code, json, jsonSize);
 *     ... in the consumption callback: VelmoraIAP_addConsumptionAnswer(run, code, json, jsonSize);
 *     ... with an owned list ("all", code 0):
 *     VelmoraIAPPlan plan;
 *     if (VelmoraIAP_reconcile(json, jsonSize, grantedIds, grantedCount, run, &plan)) {
 *         ... grant plan.grant[i] and save their ids, then consume plan.consume[i] ...
 *         VelmoraIAP_freePlan(&plan);
 *     }
 *     VelmoraIAP_destroyRunAnswers(run);
 *
 * Plain C (C89 declarations). The functions may be called on any thread; a
 * run's answers are not locked: add to them and reconcile on one thread (a
 * queued mode's dispatch thread, for example).
 */
#ifndef VELMORA_IAP_C_RECONCILIATION_H
#define VELMORA_IAP_C_RECONCILIATION_H

#include <stddef.h>

#include "VelmoraIAPExport.h"

#ifdef __cplusplus
extern "C" {
#endif

/* The answers of the game's current run that reconciliation needs, in
 * memory only: a payment answer never comes again after a restart (the
 * owned list shows the purchase instead). */
typedef struct VelmoraIAPRunAnswers VelmoraIAPRunAnswers;

/* A new, empty record of the run's answers; null when memory runs out. */
VELMORA_IAP_API VelmoraIAPRunAnswers* VelmoraIAP_createRunAnswers(void);

/* A payment answer as the payment callback received it; only a success
 * (code 0) with a purchase id and an item id counts. 1, or 0 when `run` is
 * null or memory runs out (the answer is then not kept). */
VELMORA_IAP_API int VelmoraIAP_addPaymentAnswer(VelmoraIAPRunAnswers* run, int code,
                                                const char* json, size_t jsonSize);

/* A consumption answer as its callback received it (code 0): each record
 * with status "0" was consumed. 1, or 0 as above. */
VELMORA_IAP_API int VelmoraIAP_addConsumptionAnswer(VelmoraIAPRunAnswers* run, int code,
                                                    const char* json, size_t jsonSize);

/* Frees it. Null is ignored. */
VELMORA_IAP_API void VelmoraIAP_destroyRunAnswers(VelmoraIAPRunAnswers* run);

/* One purchase to grant, from a payment answer or from the owned list. */
typedef struct VelmoraIAPGrant {
    const char* purchaseId;
    const char* itemId;
    int consumable; /* 1 for a consumable ("Y"), else 0 */
    /* The text the game passed to the payment (decoded from the store's
     * Base64), and its size in bytes without the terminating NUL. */
    const char* passThroughParam;
    size_t passThroughParamSize;
} VelmoraIAPGrant;

/* What to do now. Every text is NUL-terminated and lives until
 * VelmoraIAP_freePlan. */
typedef struct VelmoraIAPPlan {
    /* Not granted yet: grant each once, and record its id in the same save. */
    const VelmoraIAPGrant* grant;
    size_t grantCount;
    /* Granted consumables the store still holds: consume them after that save. */
    const char* const* consume;
    size_t consumeCount;
    /* Granted ids whose consumption the store confirmed in this run: the
     * save may drop them. */
    const char* const* forget;
    size_t forgetCount;
    void* storage; /* the library's; freed by VelmoraIAP_freePlan */
} VelmoraIAPPlan;

/* Fills *plan from the owned list's JSON text (an answer to
 * getOwnedList("all") with code 0, as the owned-list callback received it;
 * null for none, which reconciles with the run's answers alone), the ids the
 * game's save says were granted (grantedCount NUL-terminated texts; an empty
 * one, or one holding a line break, is no id) and the run's answers (null
 * for none). 1, or 0 with *plan emptied when `plan` is null or memory runs
 * out. */
VELMORA_IAP_API int VelmoraIAP_reconcile(const char* ownedJson, size_t ownedJsonSize,
                                         const char* const* grantedIds, size_t grantedCount,
                                         const VelmoraIAPRunAnswers* run, VelmoraIAPPlan* plan);

/* Frees what the plan holds and empties it. Null, and an emptied plan, are
 * ignored. */
VELMORA_IAP_API void VelmoraIAP_freePlan(VelmoraIAPPlan* plan);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_IAP_C_RECONCILIATION_H */
