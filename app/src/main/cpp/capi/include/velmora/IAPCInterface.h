/*
 * The library's C interface, for native code that cannot or should not meet
 * its C++ symbols: another engine's plug-in, or the Unreal Engine plug-in on
 * Android, whose own velmora::IAP takes FStrings and delivers engine records.
 * It is plain C (C89 declarations), with no type of the C++ API.
 *
 * Requests: the same five as velmora::IAP, with NUL-terminated UTF-8 texts
 * (a null pointer is taken as empty text). Each reaches the store's Java
 * wrapper exactly as the C++ request does, on the calling thread, and reports
 * nothing.
 *
 * Answers: a table of four callbacks receives each answer as the store sent
 * it: the code, the text and the JSON text, unparsed, on the Java thread that
 * delivers it, before that thread returns to Java. Each answer makes exactly
 * one call while a table is set. The texts are UTF-8 (converted from the VM's
 * modified UTF-8), NUL-terminated, and their sizes are given too, since a
 * text may hold a zero byte; they live only until the callback returns.
 *
 * The callback table shares the library's one listener slot with
 * velmora::IAP::setListener: setting either replaces the other, and, as
 * there, VelmoraIAP_setCallbacks and VelmoraIAP_removeCallbacks return only
 * when no answer on another thread still uses what they replaced, so that the
 * caller may then free the old context (from inside a callback they do not
 * wait for that callback itself). The same rules hold as for a C++ listener:
 * a callback must not block for long, must not let a C++ exception escape,
 * and must not assume it runs on the thread that made the request; several
 * answers may be in delivery at once.
 *
 * Queued mode: a VelmoraIAPQueue registered in the slot in place of the table
 * keeps each answer and hands it to the game's table when the game calls
 * VelmoraIAP_dispatchQueue on its own thread (see below).
 *
 * Version: VELMORA_IAP_C_VERSION is the version this header describes; a
 * plug-in checks VelmoraIAP_getVersion() >= VELMORA_IAP_C_VERSION before the
 * first call and puts it in the table's `version`. Later versions only add
 * functions and append members to the table; version 2 added the queued
 * mode, version 3 VelmoraIAP_removeCallbacksOf.
 */
#ifndef VELMORA_IAP_C_INTERFACE_H
#define VELMORA_IAP_C_INTERFACE_H

#include <stddef.h>

#include "VelmoraIAPExport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELMORA_IAP_C_VERSION 3

/* One answer: `context` is the table's, then the code, the text and the JSON
 * text with their sizes in bytes (without the terminating NUL). */
typedef void (*VelmoraIAPAnswerCallback)(void* context, int code, const char* text, size_t textSize,
                                         const char* json, size_t jsonSize);

typedef struct VelmoraIAPCallbacks {
    int version;   /* VELMORA_IAP_C_VERSION of the caller's header */
    void* context; /* handed to every callback unchanged; never dereferenced */
    /* A null callback drops the answers of its kind, unparsed. */
    VelmoraIAPAnswerCallback onGetProducts;
    VelmoraIAPAnswerCallback onGetOwnedProducts;
    VelmoraIAPAnswerCallback onPayment;
    VelmoraIAPAnswerCallback onConsumePurchasedItems;
} VelmoraIAPCallbacks;

/* The version of the interface the library implements. */
VELMORA_IAP_API int VelmoraIAP_getVersion(void);

/* Copies the table into the library's listener slot, replacing whatever
 * listener or table was there; returns 1. Returns 0 and changes nothing when
 * the table's version is not one the library knows. A null pointer empties
 * the slot, as VelmoraIAP_removeCallbacks does, and returns 1. */
VELMORA_IAP_API int VelmoraIAP_setCallbacks(const VelmoraIAPCallbacks* callbacks);

/* Empties the listener slot: answers are dropped from now on. */
VELMORA_IAP_API void VelmoraIAP_removeCallbacks(void);

/* VelmoraIAP_removeCallbacks, only while the slot holds a table set here
 * whose context is `context`: compared and removed in one step, so that a
 * table or listener another thread sets meanwhile stays. Returns 1 when it
 * removed, 0 otherwise. */
VELMORA_IAP_API int VelmoraIAP_removeCallbacksOf(const void* context);

/* 1 and a copy of the table in *callbacks when the slot holds a table set
 * here; 0, with *callbacks untouched, when it is empty or holds a C++
 * listener. `callbacks` may be null to ask only. */
VELMORA_IAP_API int VelmoraIAP_getCallbacks(VelmoraIAPCallbacks* callbacks);

VELMORA_IAP_API void VelmoraIAP_setOperationMode(int mode);
VELMORA_IAP_API void VelmoraIAP_getProductDetails(const char* itemIds);
VELMORA_IAP_API void VelmoraIAP_getOwnedList(const char* productType);
/* showSuccessDialog: 0 is false, anything else true. */
VELMORA_IAP_API void VelmoraIAP_startPayment(const char* itemId, const char* passThroughParam,
                                             int showSuccessDialog);
VELMORA_IAP_API void VelmoraIAP_consumePurchasedItems(const char* purchaseIds);

/* Queued mode: game-thread delivery for C, with the guarantees of the C++
 * IAPQueuedListener. A queue holds a copy of the game's table. Registered
 * with VelmoraIAP_setQueue, it takes each answer on the Java thread that
 * delivers it, keeps a copy of its texts, and returns at once; the game's
 * callbacks run only inside VelmoraIAP_dispatchQueue, on the thread that
 * calls it, once for each answer and in the order the answers arrived.
 *
 *     VelmoraIAPQueue* queue = VelmoraIAP_createQueue(&table);
 *     VelmoraIAP_setQueue(queue);
 *     ...
 *     VelmoraIAP_dispatchQueue(queue);      (each frame, on the game thread)
 *     ...
 *     VelmoraIAP_dispatchLastQueue(queue);  (at shutdown, once the store stopped)
 *     VelmoraIAP_destroyQueue(queue);
 *
 * The texts a callback receives live until it returns, as in direct mode. A
 * callback may make requests, dispatch (a nested or concurrent dispatch
 * delivers nothing and returns 0), and even destroy the queue: its dispatch
 * then returns after that callback, and the answers still queued are
 * dropped. An answer whose copy runs out of memory is dropped. Dispatch a
 * queue from one thread, and destroy it on that thread. */
typedef struct VelmoraIAPQueue VelmoraIAPQueue;

/* A new, unregistered queue that delivers to a copy of `callbacks` (its
 * context and callbacks; a null callback drops the answers of its kind).
 * Null when `callbacks` is null, its version is not one the library knows,
 * or memory runs out. */
VELMORA_IAP_API VelmoraIAPQueue* VelmoraIAP_createQueue(const VelmoraIAPCallbacks* callbacks);

/* Puts the queue in the listener slot, replacing whatever listener or table
 * was there, as VelmoraIAP_setCallbacks does; returns 1, or 0 for a null
 * queue (which changes nothing). VelmoraIAP_removeCallbacks takes it out;
 * VelmoraIAP_getCallbacks then reports the queue's own table, not the
 * game's. */
VELMORA_IAP_API int VelmoraIAP_setQueue(VelmoraIAPQueue* queue);

/* Delivers every answer queued so far to the game's table, oldest first, on
 * the calling thread; returns how many it delivered. */
VELMORA_IAP_API size_t VelmoraIAP_dispatchQueue(VelmoraIAPQueue* queue);

/* The last dispatch: takes the queue out of the slot if it is registered
 * (waiting as VelmoraIAP_removeCallbacks does), so that no answer can arrive
 * any more, then delivers everything still queued; returns how many. Call it
 * once the store has stopped (the sandbox's VM is destroyed only after every
 * answer still due was delivered). */
VELMORA_IAP_API size_t VelmoraIAP_dispatchLastQueue(VelmoraIAPQueue* queue);

/* The number of answers waiting for the next dispatch. */
VELMORA_IAP_API size_t VelmoraIAP_getQueuePending(const VelmoraIAPQueue* queue);

/* Takes the queue out of the slot if it is registered (waiting as
 * VelmoraIAP_removeCallbacks does), drops the answers still queued and frees
 * it. Null is ignored. The queue leaves the slot as
 * VelmoraIAP_removeCallbacksOf(queue) does: a table, queue or listener another
 * thread sets meanwhile stays registered; the same holds for
 * VelmoraIAP_dispatchLastQueue. */
VELMORA_IAP_API void VelmoraIAP_destroyQueue(VelmoraIAPQueue* queue);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_IAP_C_INTERFACE_H */
