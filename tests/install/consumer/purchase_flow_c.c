/* A C game's core purchase flow against the installed sandbox store, through
 * the C interface alone: the store started with the C sandbox header, the
 * answers kept by the C queued mode and delivered on the game's thread, a
 * cancelled payment, a granted one, its consumption, and an answer that
 * arrives only while the store stops, delivered by the last dispatch. Plain
 * C90. Exits non-zero on a failure. */
#include <stdio.h>
#include <string.h>
#include <time.h>

#include <velmora/IAPCInterface.h>
#include <velmora/VelmoraSandboxC.h>

static int failures = 0;

static void check(int condition, const char* what) {
    printf("%s: %s\n", condition ? "ok" : "FAILED", what);
    if (!condition) {
        ++failures;
    }
}

/* The game's state, touched only from dispatch, on the game thread. */
struct Shop {
    int products;
    int payments;
    int lastPaymentCode;
    char purchaseId[64];
    int consumed;
    char consumeStatus[8];
    int owned;
};

/* The text of `key`'s string value in a JSON text, as a small C game would
 * read it; empty when absent. */
static void readText(const char* json, const char* key, char* out, size_t outSize) {
    char pattern[64];
    const char* at;
    size_t length = 0;
    out[0] = '\0';
    sprintf(pattern, "\"%s\":\"", key);
    at = strstr(json, pattern);
    if (at == NULL) {
        return;
    }
    at += strlen(pattern);
    while (at[length] != '\0' && at[length] != '"' && length + 1 < outSize) {
        ++length;
    }
    memcpy(out, at, length);
    out[length] = '\0';
}

static void onProducts(void* context, int code, const char* text, size_t textSize, const char* json,
                       size_t jsonSize) {
    struct Shop* shop = (struct Shop*)context;
    (void)text;
    (void)textSize;
    (void)jsonSize;
    if (code == 0 && strstr(json, "\"mItemId\":\"gems_100\"") != NULL) {
        ++shop->products;
    }
}

static void onOwned(void* context, int code, const char* text, size_t textSize, const char* json,
                    size_t jsonSize) {
    (void)code;
    (void)text;
    (void)textSize;
    (void)json;
    (void)jsonSize;
    ++((struct Shop*)context)->owned;
}

static void onPayment(void* context, int code, const char* text, size_t textSize, const char* json,
                      size_t jsonSize) {
    struct Shop* shop = (struct Shop*)context;
    (void)text;
    (void)textSize;
    (void)jsonSize;
    ++shop->payments;
    shop->lastPaymentCode = code;
    if (code == 0) {
        readText(json, "mPurchaseId", shop->purchaseId, sizeof shop->purchaseId);
    }
}

static void onConsumed(void* context, int code, const char* text, size_t textSize, const char* json,
                       size_t jsonSize) {
    struct Shop* shop = (struct Shop*)context;
    (void)code;
    (void)text;
    (void)textSize;
    (void)jsonSize;
    ++shop->consumed;
    readText(json, "mStatusCode", shop->consumeStatus, sizeof shop->consumeStatus);
}

static void sleepFrame(void) {
    clock_t until = clock() + CLOCKS_PER_SEC / 100;
    while (clock() < until) {
    }
}

/* The game loop, cut down: one dispatch a frame until *counter reaches
 * `target` or the frames run out. */
static void frames(VelmoraIAPQueue* queue, const int* counter, int target) {
    int frame;
    for (frame = 0; frame < 500 && *counter < target; ++frame) {
        VelmoraIAP_dispatchQueue(queue);
        sleepFrame();
    }
}

int main(void) {
    struct Shop shop;
    VelmoraIAPCallbacks table = {
        VELMORA_IAP_C_VERSION, 0, onProducts, onOwned, onPayment, onConsumed};
    VelmoraSandboxOptions options = VELMORA_SANDBOX_DEFAULT_OPTIONS;
    VelmoraSandboxVm* store;
    VelmoraIAPQueue* queue;
    char error[512];
    int frame;

    memset(&shop, 0, sizeof shop);
    table.context = &shop;
    if (VelmoraIAP_getVersion() < VELMORA_IAP_C_VERSION) {
        fprintf(stderr, "the library is older than this header\n");
        return 1;
    }
    queue = VelmoraIAP_createQueue(&table);
    check(queue != NULL && VelmoraIAP_setQueue(queue) == 1, "the queue registered");

    options.checkJni = 1;
    options.script = "startPayment:cancel";
    store = VelmoraSandbox_start(&options, error, sizeof error);
    if (store == NULL) {
        fprintf(stderr, "sandbox: %s\n", error);
        return 1;
    }
    check(VelmoraSandbox_script(store, "getOwnedList:late", error, sizeof error) == 1,
          "the store scripted from C");

    VelmoraIAP_getProductDetails("gems_100");
    frames(queue, &shop.products, 1);
    check(shop.products == 1, "the catalogue");

    VelmoraIAP_startPayment("gems_100", "", 1);
    frames(queue, &shop.payments, 1);
    check(shop.payments == 1 && shop.lastPaymentCode == 1, "a cancelled payment");
    VelmoraIAP_startPayment("gems_100", "", 1);
    frames(queue, &shop.payments, 2);
    check(shop.payments == 2 && shop.lastPaymentCode == 0 && shop.purchaseId[0] != '\0',
          "the payment granted");

    VelmoraIAP_consumePurchasedItems(shop.purchaseId);
    frames(queue, &shop.consumed, 1);
    check(shop.consumed == 1 && strcmp(shop.consumeStatus, "0") == 0, "the purchase consumed");

    /* The last request: its answer comes only after the game loop has ended. */
    VelmoraIAP_getOwnedList("all");
    for (frame = 0; frame < 20; ++frame) {
        VelmoraIAP_dispatchQueue(queue);
        sleepFrame();
    }
    check(shop.owned == 0, "the late answer has not arrived when the game loop ends");

    VelmoraSandbox_destroy(store); /* delivers every answer still due */
    VelmoraIAP_dispatchLastQueue(queue);
    check(shop.owned == 1, "the last dispatch delivers the answer of the stopping store");
    check(VelmoraIAP_getCallbacks(NULL) == 0, "nothing registered after the last dispatch");
    VelmoraIAP_destroyQueue(queue);

    printf("C purchase flow: %s\n", failures == 0 ? "passed" : "failed");
    return failures == 0 ? 0 : 1;
}
