/* A C game that is killed and restarts, against the installed sandbox store
 * with a state file, granting through the C reconciliation:
 *
 *   sandbox_restart_c first DIR    buys three times and is killed (SIGKILL)
 *   sandbox_restart_c second DIR   restarts, reconciles, consumes, and checks
 *                                  every payment the store recorded against
 *                                  its save: each granted once
 *
 * The first run grants one payment and saves it, leaves one unanswered (paid,
 * answer lost) and is killed with the third answer in hand, before its save.
 * Plain C90 with POSIX. Exits non-zero on a failure. */
#define _POSIX_C_SOURCE 200112L
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <velmora/IAPCInterface.h>
#include <velmora/IAPCReconciliation.h>
#include <velmora/VelmoraSandboxC.h>

#define MAX_IDS 64
#define ID_SIZE 64

/* The game's save: what it granted, and the ids it granted them for. */
struct Save {
    int gems;
    int potions;
    int vip;
    int idCount;
    char ids[MAX_IDS][ID_SIZE];
};

struct Game {
    struct Save save;
    char savePath[512];
    VelmoraIAPRunAnswers* run;
    int payments;
    int ownedLists;
    int consumptions;
    int killAtPayment; /* the payment answer whose arrival kills the game; 0: none */
};

static void fail(const char* what) {
    printf("FAILED: %s\n", what);
    fflush(stdout);
    exit(1);
}

static int readSave(const char* path, struct Save* save) {
    char line[128];
    FILE* in = fopen(path, "r");
    memset(save, 0, sizeof *save);
    if (in == NULL) {
        return 0;
    }
    while (fgets(line, sizeof line, in) != NULL) {
        line[strcspn(line, "\n")] = '\0';
        if (strncmp(line, "gems ", 5) == 0) {
            save->gems = atoi(line + 5);
        } else if (strncmp(line, "potions ", 8) == 0) {
            save->potions = atoi(line + 8);
        } else if (strncmp(line, "vip ", 4) == 0) {
            save->vip = atoi(line + 4);
        } else if (strncmp(line, "id ", 3) == 0 && save->idCount < MAX_IDS) {
            strncpy(save->ids[save->idCount], line + 3, ID_SIZE - 1);
            ++save->idCount;
        }
    }
    fclose(in);
    return 1;
}

/* One atomic write: a new file, flushed to the disk, renamed over the old. */
static void writeSave(const char* path, const struct Save* save) {
    char temporary[600];
    FILE* out;
    int i;
    sprintf(temporary, "%s.tmp", path);
    out = fopen(temporary, "w");
    if (out == NULL) {
        fail("cannot write the save");
    }
    fprintf(out, "gems %d\npotions %d\nvip %d\n", save->gems, save->potions, save->vip);
    for (i = 0; i < save->idCount; ++i) {
        fprintf(out, "id %s\n", save->ids[i]);
    }
    if (fflush(out) != 0 || fsync(fileno(out)) != 0 || fclose(out) != 0 ||
        rename(temporary, path) != 0) {
        fail("cannot write the save");
    }
}

static void forgetId(struct Save* save, const char* id) {
    int i;
    for (i = 0; i < save->idCount; ++i) {
        if (strcmp(save->ids[i], id) == 0) {
            memmove(save->ids[i], save->ids[i + 1],
                    (size_t)(save->idCount - i - 1) * sizeof save->ids[0]);
            --save->idCount;
            return;
        }
    }
}

/* The protocol: grant and record the ids in one save, then consume. */
static void apply(struct Game* game, const char* ownedJson, size_t ownedSize) {
    const char* granted[MAX_IDS];
    VelmoraIAPPlan plan;
    char consume[1024];
    size_t i;
    int changed = 0;
    for (i = 0; i < (size_t)game->save.idCount; ++i) {
        granted[i] = game->save.ids[i];
    }
    if (!VelmoraIAP_reconcile(ownedJson, ownedSize, granted, (size_t)game->save.idCount, game->run,
                              &plan)) {
        fail("reconcile");
    }
    for (i = 0; i < plan.grantCount; ++i) {
        const char* item = plan.grant[i].itemId;
        if (game->save.idCount >= MAX_IDS) {
            fail("too many ids");
        }
        game->save.gems += strcmp(item, "gems_100") == 0 ? 100 : 0;
        game->save.potions += strcmp(item, "potion_fire") == 0;
        game->save.vip += strcmp(item, "vip_monthly") == 0;
        strncpy(game->save.ids[game->save.idCount++], plan.grant[i].purchaseId, ID_SIZE - 1);
        printf("granted: %s %s\n", item, plan.grant[i].purchaseId);
        changed = 1;
    }
    for (i = 0; i < plan.forgetCount; ++i) {
        forgetId(&game->save, plan.forget[i]);
        changed = 1;
    }
    if (changed) {
        writeSave(game->savePath, &game->save);
    }
    consume[0] = '\0';
    for (i = 0; i < plan.consumeCount; ++i) {
        if (strlen(consume) + strlen(plan.consume[i]) + 2 > sizeof consume) {
            break;
        }
        strcat(consume, consume[0] == '\0' ? "" : ",");
        strcat(consume, plan.consume[i]);
    }
    VelmoraIAP_freePlan(&plan);
    if (consume[0] != '\0') {
        printf("consuming: %s\n", consume);
        VelmoraIAP_consumePurchasedItems(consume);
    }
    fflush(stdout);
}

static void onOwned(void* context, int code, const char* text, size_t textSize, const char* json,
                    size_t jsonSize) {
    struct Game* game = (struct Game*)context;
    (void)text;
    (void)textSize;
    ++game->ownedLists;
    if (code == 0) {
        apply(game, json, jsonSize);
    }
}

static void onPayment(void* context, int code, const char* text, size_t textSize, const char* json,
                      size_t jsonSize) {
    struct Game* game = (struct Game*)context;
    (void)textSize;
    ++game->payments;
    printf("payment answer %d: code %d (%s)\n", game->payments, code, text);
    if (!VelmoraIAP_addPaymentAnswer(game->run, code, json, jsonSize)) {
        fail("keeping the payment answer");
    }
    if (game->payments == game->killAtPayment) {
        printf("killed here, before the save\n");
        fflush(stdout);
        raise(SIGKILL);
    }
    apply(game, NULL, 0);
}

static void onConsumed(void* context, int code, const char* text, size_t textSize, const char* json,
                       size_t jsonSize) {
    struct Game* game = (struct Game*)context;
    (void)text;
    (void)textSize;
    ++game->consumptions;
    if (!VelmoraIAP_addConsumptionAnswer(game->run, code, json, jsonSize)) {
        fail("keeping the consumption answer");
    }
}

static void sleepFrame(void) {
    struct timespec frame;
    frame.tv_sec = 0;
    frame.tv_nsec = 10 * 1000 * 1000;
    nanosleep(&frame, NULL);
}

static void frames(VelmoraIAPQueue* queue, const int* counter, int target, int count) {
    int frame;
    for (frame = 0; frame < count && (counter == NULL || *counter < target); ++frame) {
        VelmoraIAP_dispatchQueue(queue);
        sleepFrame();
    }
}

/* Every payment the store's state file records (its "paid" lines) against
 * the save: as many grants of each item as payments. */
static void verify(const char* statePath, const struct Save* save) {
    char line[256];
    char kind[16];
    char serial[64];
    char item[64];
    int gems = 0;
    int potions = 0;
    int vip = 0;
    FILE* in = fopen(statePath, "r");
    if (in == NULL) {
        fail("no state file");
    }
    while (fgets(line, sizeof line, in) != NULL) {
        if (sscanf(line, "%15s %63s %63s", kind, serial, item) == 3 && strcmp(kind, "paid") == 0) {
            gems += strcmp(item, "gems_100") == 0 ? 100 : 0;
            potions += strcmp(item, "potion_fire") == 0;
            vip += strcmp(item, "vip_monthly") == 0;
        }
    }
    fclose(in);
    printf("paid: gems %d, potions %d, vip %d; granted: gems %d, potions %d, vip %d\n", gems,
           potions, vip, save->gems, save->potions, save->vip);
    if (gems != save->gems || potions != save->potions || vip != save->vip || gems != 200 ||
        potions != 1 || vip != 1) {
        fail("a payment not granted exactly once");
    }
}

int main(int argc, char** argv) {
    static struct Game game;
    VelmoraIAPCallbacks table = {VELMORA_IAP_C_VERSION, 0, 0, onOwned, onPayment, onConsumed};
    const char* vmOptions[1] = {"-Dvelmora.sandbox.answerDelayMs=5"};
    VelmoraSandboxOptions options = VELMORA_SANDBOX_DEFAULT_OPTIONS;
    VelmoraSandboxVm* store;
    VelmoraIAPQueue* queue;
    char statePath[512];
    char error[512];
    int first;

    if (argc != 3 || (strcmp(argv[1], "first") != 0 && strcmp(argv[1], "second") != 0)) {
        fprintf(stderr, "usage: %s first|second DIR\n", argv[0]);
        return 2;
    }
    first = strcmp(argv[1], "first") == 0;
    sprintf(statePath, "%.400s/store.state", argv[2]);
    sprintf(game.savePath, "%.400s/game.save", argv[2]);
    readSave(game.savePath, &game.save);
    game.run = VelmoraIAP_createRunAnswers();
    table.context = &game;
    queue = VelmoraIAP_createQueue(&table);
    if (game.run == NULL || queue == NULL || VelmoraIAP_setQueue(queue) != 1) {
        fail("the queue");
    }

    options.stateFile = statePath;
    options.quietLog = 1;
    options.vmOptions = vmOptions;
    options.vmOptionCount = 1;
    if (first) {
        options.script = "startPayment:success,startPayment:unanswered,startPayment:success";
        game.killAtPayment = 2;
    }
    store = VelmoraSandbox_start(&options, error, sizeof error);
    if (store == NULL) {
        fprintf(stderr, "sandbox: %s\n", error);
        return 1;
    }
    VelmoraIAP_getOwnedList("all");
    frames(queue, &game.ownedLists, 1, 300);
    if (first) {
        VelmoraIAP_startPayment("gems_100", "", 0);
        frames(queue, &game.payments, 1, 300);
        VelmoraIAP_startPayment("gems_100", "", 0); /* paid; its answer never comes */
        frames(queue, NULL, 0, 20);
        VelmoraIAP_startPayment("potion_fire", "", 0); /* its answer kills the game */
        frames(queue, NULL, 0, 300);
        fail("the first run was not killed");
    }
    /* The consumptions the restart asked for, then the owned list again: the
     * consumed ids may go from the save. */
    frames(queue, &game.consumptions, 1, 300);
    VelmoraIAP_getOwnedList("all");
    frames(queue, &game.ownedLists, 2, 300);
    VelmoraSandbox_destroy(store);
    VelmoraIAP_dispatchLastQueue(queue);
    VelmoraIAP_destroyQueue(queue);
    VelmoraIAP_destroyRunAnswers(game.run);

    verify(statePath, &game.save);
    printf("C restart: every payment granted once\n");
    return 0;
}
