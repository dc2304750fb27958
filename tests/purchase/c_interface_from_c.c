/* The C interface used from a C program, as another engine's plug-in would:
 * the header compiles as C, the functions link by their plain names, the
 * callback table's state can be set, read and cleared, and requests made
 * before any Java VM exists return at once. Exits non-zero on a failure. */
#include <stdio.h>

#include "IAPCInterface.h"

static int failures = 0;

#define CHECK(condition)                                                    \
    do {                                                                    \
        if (!(condition)) {                                                 \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                     \
        }                                                                   \
    } while (0)

static void answer(void* context, int code, const char* text, size_t textSize, const char* json,
                   size_t jsonSize) {
    (void)context;
    (void)code;
    (void)text;
    (void)textSize;
    (void)json;
    (void)jsonSize;
}

int main(void) {
    int context = 0;
    VelmoraIAPCallbacks table = {VELMORA_IAP_C_VERSION, 0, answer, answer, answer, answer};
    VelmoraIAPCallbacks held;

    table.context = &context;
    CHECK(VelmoraIAP_getVersion() == VELMORA_IAP_C_VERSION);
    CHECK(VelmoraIAP_getCallbacks(0) == 0);
    CHECK(VelmoraIAP_setCallbacks(&table) == 1);
    CHECK(VelmoraIAP_getCallbacks(&held) == 1);
    CHECK(held.context == &context && held.onPayment == answer);

    table.version = VELMORA_IAP_C_VERSION + 1;
    CHECK(VelmoraIAP_setCallbacks(&table) == 0);
    CHECK(VelmoraIAP_getCallbacks(0) == 1);

    VelmoraIAP_setOperationMode(1);
    VelmoraIAP_getProductDetails("gems_100");
    VelmoraIAP_getOwnedList(0);
    VelmoraIAP_startPayment("gems_100", "x", 1);
    VelmoraIAP_consumePurchasedItems("SBX-1");

    VelmoraIAP_removeCallbacks();
    CHECK(VelmoraIAP_getCallbacks(0) == 0);
    return failures == 0 ? 0 : 1;
}
