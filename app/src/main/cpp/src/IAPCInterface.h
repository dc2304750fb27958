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
 * Version: VELMORA_IAP_C_VERSION is the version this header describes; a
 * plug-in checks VelmoraIAP_getVersion() against it before the first call and
 * puts it in the table's `version`. Later versions only add functions and
 * append members to the table.
 */
#ifndef VELMORA_IAP_C_INTERFACE_H
#define VELMORA_IAP_C_INTERFACE_H

#include <stddef.h>

#include "VelmoraIAPExport.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VELMORA_IAP_C_VERSION 1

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

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_IAP_C_INTERFACE_H */
