package com.velmora.android.sdk.iap.lib;

import java.io.UncheckedIOException;
import java.nio.charset.StandardCharsets;
import java.security.SecureRandom;
import java.util.ArrayList;
import java.util.Base64;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.concurrent.ScheduledThreadPoolExecutor;
import java.util.concurrent.TimeUnit;
import java.util.function.Supplier;

/**
 * A small simulated store: a catalogue, the user's owned items, payments and
 * consumption. Every answer is delivered asynchronously from the store's own
 * thread, as a JSON text in the store's answer formats, with a status code
 * (0 for success) and a status text. Each request takes its outcome from the
 * script ({@link SandboxScript}): success, or a failure a game must survive.
 *
 * <p>The store's thread ends once it has been idle for a moment, so a VM
 * that is being destroyed waits for every answer still due, late ones too.
 *
 * <p>With a state file ({@link SandboxStateFile}) the owned purchases, the
 * completed payments and the purchase-id counter survive the process. Each
 * change is written to the file first, then made in memory, then reported:
 * a write that fails leaves memory as it was and answers the request with a
 * store error. Ids come from a counter written ahead a block at a time, so
 * that no id is handed out twice, whenever the process is killed.
 */
final class SandboxStore {
    static final int OK = 0;
    static final int USER_CANCELED = 1;
    static final int ITEM_UNAVAILABLE = -1002;
    static final int ALREADY_OWNED = -1003;
    static final int PAYMENT_DECLINED = -1008;
    static final int UNSUPPORTED_MODE = -1010;
    static final int STORE_ERROR = -1020;

    // The pre-owned subscription's serial, below every counter: the same
    // purchase of the same user in every run.
    static final long PRE_OWNED_SERIAL = 0;
    // Ids reserved on disk with one write.
    private static final long ID_BLOCK = 16;

    static final long DEFAULT_ANSWER_DELAY_MS = 150;
    private static final long DAY_MS = 24L * 60 * 60 * 1000;

    private static final class Item {
        final String id;
        final String name;
        final double price;
        final String priceString;
        final String currencyUnit;
        final String currencyCode;
        final String description;
        final String type;
        final boolean consumable;
        final String durationUnit;
        final String durationMultiplier;
        final String freeTrialPeriod;

        Item(String id, String name, double price, String priceString, String currencyUnit,
            String currencyCode, String description, String type, boolean consumable,
            String durationUnit, String durationMultiplier, String freeTrialPeriod) {
            this.id = id;
            this.name = name;
            this.price = price;
            this.priceString = priceString;
            this.currencyUnit = currencyUnit;
            this.currencyCode = currencyCode;
            this.description = description;
            this.type = type;
            this.consumable = consumable;
            this.durationUnit = durationUnit;
            this.durationMultiplier = durationMultiplier;
            this.freeTrialPeriod = freeTrialPeriod;
        }

        String imageUrl() {
            return "https://sandbox.velmora.invalid/items/" + id + ".png";
        }

        JsonText base() {
            return new JsonText()
                .put("mItemId", id)
                .put("mItemName", name)
                .put("mItemPrice", price)
                .put("mItemPriceString", priceString)
                .put("mCurrencyUnit", currencyUnit)
                .put("mCurrencyCode", currencyCode)
                .put("mItemDesc", description)
                .put("mType", type)
                .put("mConsumableYN", consumable ? "Y" : "N");
        }
    }

    private static final class Purchase {
        final Item item;
        final String paymentId;
        final String purchaseId;
        final long purchaseDate;
        final String passThroughParam;

        final long serial;

        Purchase(Item item, long serial, long purchaseDate, String passThroughParam) {
            this.item = item;
            this.serial = serial;
            this.paymentId = String.format("PAY-%06d", serial);
            this.purchaseId = String.format("SBX-%06d", serial);
            this.purchaseDate = purchaseDate;
            this.passThroughParam = passThroughParam;
        }

        long subscriptionEndDate() {
            return item.type.equals("subscription") ? purchaseDate + 30 * DAY_MS : 0;
        }
    }

    /** How the store's thread hands one answer to the library. */
    private interface Answer {
        void deliver(int code, String text, String json);
    }

    /** An answer's code and texts, settled when it goes out. */
    private static final class Reply {
        final int code;
        final String text;
        final String json;

        Reply(int code, String text, String json) {
            this.code = code;
            this.text = text;
            this.json = json;
        }
    }

    /** A change of the store's state that could not be written. */
    private static final class NotWritten extends Exception {
        private static final long serialVersionUID = 1L;

        NotWritten(String answerText) {
            super(answerText, null, false, false);
        }
    }

    private final SandboxScript script;
    private final Map<String, Item> catalogue = new LinkedHashMap<>();
    private final List<Purchase> owned = new ArrayList<>();
    private final List<SandboxStateFile.PaidLine> paid = new ArrayList<>();
    private final SandboxStateFile stateFile; // null: nothing is remembered
    private final ScheduledThreadPoolExecutor answers;
    private final long answerDelayMs;
    private final long lateDelayMs;
    private int operationMode = 0;
    private long nextSerial;
    // The counter as written: every id below it may have been handed out.
    private long reservedUntil = Long.MAX_VALUE;

    /**
     * A store; stateFile null or empty keeps everything in this process only.
     * answerDelayMs is how long each answer takes (a late one 20 times that).
     */
    SandboxStore(SandboxScript script, String stateFile, long answerDelayMs) {
        this.script = script;
        this.answerDelayMs = answerDelayMs;
        this.lateDelayMs = 20 * answerDelayMs;
        add(new Item("gems_100", "\uD83D\uDC8E 100 Gems", 0.99, "$0.99", "$", "USD",
            "A pouch of 100 gems \u2013 spend them anywhere", "item", true, "", "", ""));
        add(new Item("potion_fire", "Feuertrank f\u00fcr Anf\u00e4nger", 1.99, "1,99 \u20ac",
            "\u20ac", "EUR", "Sch\u00fctzt 60 s lang vor Flammen", "item", true, "", "", ""));
        add(new Item("no_ads", "\u5e83\u544a\u306a\u3057 (No Ads)", 450, "\u00a5450", "\u00a5",
            "JPY", "\u5e83\u544a\u3092\u6c38\u4e45\u306b\u975e\u8868\u793a", "item", false, "", "",
            ""));
        add(new Item("vip_monthly", "VIP Club \u2605 monthly", 4.99, "$4.99", "$", "USD",
            "Double rewards every day", "subscription", false, "MONTH", "1", "7"));
        this.stateFile =
            stateFile == null || stateFile.isEmpty() ? null : new SandboxStateFile(stateFile);
        if (this.stateFile != null) {
            this.stateFile.lock();
        }
        SandboxStateFile.Snapshot remembered =
            this.stateFile == null ? null : this.stateFile.load();
        if (remembered != null) {
            restore(remembered);
        } else {
            // A new store counts from a random point, so that ids stay unique
            // across runs that remember nothing.
            nextSerial = 1 + Math.floorMod(new SecureRandom().nextLong(), 900_000_000_000L);
            // The user already subscribed some time ago, always the same purchase.
            Purchase subscription = new Purchase(catalogue.get("vip_monthly"), PRE_OWNED_SERIAL,
                System.currentTimeMillis() - 12 * DAY_MS, encode("welcome-offer"));
            List<Purchase> withIt = new ArrayList<>(List.of(subscription));
            List<SandboxStateFile.PaidLine> itsPayment =
                new ArrayList<>(List.of(paidLine(subscription, false)));
            if (this.stateFile != null) {
                // A file that cannot be written fails the start.
                this.stateFile.save(snapshot(withIt, itsPayment, nextSerial + ID_BLOCK));
                reservedUntil = nextSerial + ID_BLOCK;
            }
            owned.addAll(withIt);
            paid.addAll(itsPayment);
        }

        answers = new ScheduledThreadPoolExecutor(1, runnable -> {
            Thread thread = new Thread(runnable, "sandbox-store");
            thread.setDaemon(false);
            return thread;
        });
        // Short, so that a host's VM shuts down soon after the last answer: the
        // destruction waits for this thread.
        answers.setKeepAliveTime(Math.max(20, answerDelayMs / 3), TimeUnit.MILLISECONDS);
        answers.allowCoreThreadTimeOut(true);
    }

    private void add(Item item) {
        catalogue.put(item.id, item);
    }

    private void restore(SandboxStateFile.Snapshot snapshot) {
        // Ids below the written counter may have gone out before a kill.
        nextSerial = snapshot.nextSerial;
        reservedUntil = snapshot.nextSerial;
        for (SandboxStateFile.OwnedLine line : snapshot.owned) {
            Item item = catalogue.get(line.itemId);
            if (item == null) {
                throw new IllegalStateException("the sandbox state file " + stateFile.path()
                    + " names an item the store does not sell: " + line.itemId);
            }
            owned.add(new Purchase(item, line.serial, line.purchaseDate, line.passThroughParam));
        }
        paid.addAll(snapshot.paid);
    }

    private static SandboxStateFile.Snapshot snapshot(
        List<Purchase> ownedNow, List<SandboxStateFile.PaidLine> paidNow, long counter) {
        SandboxStateFile.Snapshot snapshot = new SandboxStateFile.Snapshot();
        snapshot.nextSerial = counter;
        for (Purchase p : ownedNow) {
            snapshot.owned.add(new SandboxStateFile.OwnedLine(
                p.serial, p.item.id, p.purchaseDate, p.passThroughParam));
        }
        snapshot.paid.addAll(paidNow);
        return snapshot;
    }

    private static SandboxStateFile.PaidLine paidLine(Purchase purchase, boolean consumed) {
        return new SandboxStateFile.PaidLine(purchase.serial, purchase.item.id, consumed);
    }

    // Writes the state the store is about to take and forces it to the disk;
    // only then may the caller change memory. Nothing to write without a file.
    private void write(List<Purchase> ownedNext, List<SandboxStateFile.PaidLine> paidNext,
        long counter) throws NotWritten {
        if (stateFile == null) {
            return;
        }
        try {
            stateFile.save(snapshot(ownedNext, paidNext, counter));
        } catch (UncheckedIOException e) {
            String reason = e.getCause() == null ? e.getMessage() : e.getCause().toString();
            String text = "Store error: the sandbox state file " + stateFile.path()
                + " cannot be written (" + reason + ")";
            log(text + "; the request is answered with code " + STORE_ERROR);
            throw new NotWritten(text);
        }
    }

    // One line on stderr, like the library's desktop log, and silenced with it.
    private static void log(String line) {
        if (!"quiet".equals(System.getenv("VELMORA_DESKTOP_LOG"))) {
            System.err.println("W/VelmoraSandbox: " + line);
        }
    }

    // The next purchase id; a block is reserved on disk before its first id
    // goes out.
    private long takeSerial() throws NotWritten {
        if (nextSerial >= reservedUntil) {
            write(owned, paid, nextSerial + ID_BLOCK);
            reservedUntil = nextSerial + ID_BLOCK;
        }
        return nextSerial++;
    }

    private static String encode(String passThroughParam) {
        return Base64.getEncoder().encodeToString(
            passThroughParam.getBytes(StandardCharsets.UTF_8));
    }

    SandboxScript script() {
        return script;
    }

    private void later(long delayMs, Runnable answer) {
        answers.schedule(answer, delayMs, TimeUnit.MILLISECONDS);
    }

    // Gives one answer the form the outcome asks for (cut short, twice or
    // late).
    private void answer(
        SandboxScript.Outcome outcome, Answer answer, int code, String text, String json) {
        Reply reply = new Reply(code, text, json);
        answer(outcome, answer, () -> reply);
    }

    // The same, with the reply settled on the store's thread just before it
    // goes out.
    private void answer(SandboxScript.Outcome outcome, Answer answer, Supplier<Reply> settle) {
        long delayMs = outcome == SandboxScript.Outcome.LATE ? lateDelayMs : answerDelayMs;
        int deliveries = outcome == SandboxScript.Outcome.DUPLICATE ? 2
            : outcome == SandboxScript.Outcome.UNANSWERED           ? 0
                                                                    : 1;
        later(delayMs, () -> {
            Reply reply = settle.get();
            String sent = outcome == SandboxScript.Outcome.MALFORMED
                ? reply.json.substring(0, reply.json.length() / 2)
                : reply.json;
            for (int i = 0; i < deliveries; ++i) {
                answer.deliver(reply.code, reply.text, sent);
            }
        });
    }

    synchronized void setOperationMode(int mode) {
        operationMode = mode;
    }

    synchronized void getProductDetails(String itemIds) {
        SandboxScript.Outcome outcome = script.next(SandboxScript.Request.GET_PRODUCT_DETAILS);
        List<String> asked = itemIds.isEmpty() ? List.of() : List.of(itemIds.split(","));
        List<JsonText> products = new ArrayList<>();
        for (Item item : catalogue.values()) {
            if (asked.isEmpty() || asked.contains(item.id)) {
                products.add(item.base()
                                 .put("mSubscriptionDurationUnit", item.durationUnit)
                                 .put("mSubscriptionDurationMultiplier", item.durationMultiplier)
                                 .put("mItemImageUrl", item.imageUrl())
                                 .put("mItemDownloadUrl", "")
                                 .put("mReserved1", "")
                                 .put("mReserved2", "")
                                 .put("mFreeTrialPeriod", item.freeTrialPeriod));
            }
        }
        // Ids the store does not sell are left out, as a store lists what it
        // has; when it has none of them the answer says so.
        boolean none = !asked.isEmpty() && products.isEmpty();
        answer(outcome, VelmoraIAPWrapper::nativeOnGetProducts, none ? ITEM_UNAVAILABLE : OK,
            none ? "Item not found: " + itemIds : "success", JsonText.array(products));
    }

    synchronized void getOwnedList(String productType) {
        SandboxScript.Outcome outcome = script.next(SandboxScript.Request.GET_OWNED_LIST);
        List<JsonText> items = new ArrayList<>();
        for (Purchase p : owned) {
            boolean all = productType.isEmpty() || productType.equals("all");
            if (all || p.item.type.equals(productType)) {
                items.add(p.item.base()
                              .put("mPaymentId", p.paymentId)
                              .put("mPurchaseId", p.purchaseId)
                              .put("mPurchaseDate", p.purchaseDate)
                              .put("mPassThroughParam", p.passThroughParam)
                              .put("mSubscriptionEndDate", p.subscriptionEndDate()));
            }
        }
        answer(outcome, VelmoraIAPWrapper::nativeOnGetOwnedProducts, OK, "success",
            JsonText.array(items));
    }

    synchronized void startPayment(
        String itemId, String passThroughParam, boolean showSuccessDialog) {
        SandboxScript.Outcome outcome = script.next(SandboxScript.Request.START_PAYMENT);
        Item item = catalogue.get(itemId);
        if (outcome == SandboxScript.Outcome.CANCEL) {
            answerFailedPayment(outcome, USER_CANCELED, "Payment canceled by the user");
            return;
        }
        if (outcome == SandboxScript.Outcome.ERROR) {
            answerFailedPayment(
                outcome, PAYMENT_DECLINED, "Payment declined: the card was refused");
            return;
        }
        if (operationMode != 0 && operationMode != 1) {
            answerFailedPayment(outcome, UNSUPPORTED_MODE,
                "Operation mode " + operationMode + " is not supported (0 production, 1 test)");
            return;
        }
        if (item == null) {
            answerFailedPayment(outcome, ITEM_UNAVAILABLE, "Item not found: " + itemId);
            return;
        }
        if (!item.consumable && owns(itemId)) {
            answerFailedPayment(outcome, ALREADY_OWNED, "Item already owned: " + itemId);
            return;
        }
        long serial;
        try {
            serial = takeSerial();
        } catch (NotWritten e) {
            answerFailedPayment(outcome, STORE_ERROR, e.getMessage());
            return;
        }
        // Ownership is recorded when the payment completes, which is when its
        // answer goes out: a late answer means a late purchase.
        Purchase purchase =
            new Purchase(item, serial, System.currentTimeMillis(), encode(passThroughParam));
        String success = showSuccessDialog ? "success (dialog shown)" : "success";
        String json = paymentJson(purchase);
        answer(outcome, VelmoraIAPWrapper::nativeOnPayment, () -> {
            try {
                if (!record(purchase)) {
                    return new Reply(
                        ALREADY_OWNED, "Item already owned: " + itemId, emptyPayment());
                }
                return new Reply(OK, success, json);
            } catch (NotWritten e) {
                return new Reply(STORE_ERROR, e.getMessage(), emptyPayment());
            }
        });
    }

    synchronized void consumePurchasedItems(String purchaseIds) {
        SandboxScript.Outcome outcome = script.next(SandboxScript.Request.CONSUME_PURCHASED_ITEMS);
        List<JsonText> results = new ArrayList<>();
        List<Purchase> ownedNext = new ArrayList<>(owned);
        List<SandboxStateFile.PaidLine> paidNext = new ArrayList<>(paid);
        for (String purchaseId : purchaseIds.split(",")) {
            Purchase purchase = find(ownedNext, purchaseId);
            String code;
            String status;
            if (purchase == null) {
                code = "1";
                status = "Purchase not found";
            } else if (!purchase.item.consumable) {
                code = "2";
                status = "Item is not consumable";
            } else {
                ownedNext.remove(purchase);
                consumed(paidNext, purchase);
                code = "0";
                status = "success";
            }
            results.add(new JsonText()
                            .put("mPurchaseId", purchaseId)
                            .put("mStatusString", status)
                            .put("mStatusCode", code));
        }
        try {
            write(ownedNext, paidNext, reservedUntil);
        } catch (NotWritten e) {
            // Nothing was consumed.
            answer(outcome, VelmoraIAPWrapper::nativeOnConsumePurchasedItems, STORE_ERROR,
                e.getMessage(), "[]");
            return;
        }
        owned.clear();
        owned.addAll(ownedNext);
        paid.clear();
        paid.addAll(paidNext);
        answer(outcome, VelmoraIAPWrapper::nativeOnConsumePurchasedItems, OK, "success",
            JsonText.array(results));
    }

    // The payment completes: written first, then owned, then answered. A
    // non-consumable another payment bought since this one was made is
    // refused here, checked under the same lock as it is recorded; false
    // then, and nothing changes.
    private synchronized boolean record(Purchase purchase) throws NotWritten {
        if (!purchase.item.consumable && owns(purchase.item.id)) {
            return false;
        }
        List<Purchase> ownedNext = new ArrayList<>(owned);
        ownedNext.add(purchase);
        List<SandboxStateFile.PaidLine> paidNext = new ArrayList<>(paid);
        paidNext.add(paidLine(purchase, false));
        write(ownedNext, paidNext, reservedUntil);
        owned.add(purchase);
        paid.add(paidLine(purchase, false));
        return true;
    }

    private static void consumed(List<SandboxStateFile.PaidLine> paidLines, Purchase purchase) {
        for (int i = 0; i < paidLines.size(); ++i) {
            if (paidLines.get(i).serial == purchase.serial) {
                paidLines.set(i, paidLine(purchase, true));
            }
        }
    }

    private boolean owns(String itemId) {
        for (Purchase p : owned) {
            if (p.item.id.equals(itemId)) {
                return true;
            }
        }
        return false;
    }

    private static Purchase find(List<Purchase> purchases, String purchaseId) {
        for (Purchase p : purchases) {
            if (p.purchaseId.equals(purchaseId)) {
                return p;
            }
        }
        return null;
    }

    private void answerFailedPayment(SandboxScript.Outcome outcome, int code, String text) {
        // Cancel and error are what failed; the other outcomes shape the answer.
        boolean failure =
            outcome == SandboxScript.Outcome.CANCEL || outcome == SandboxScript.Outcome.ERROR;
        SandboxScript.Outcome form = failure ? SandboxScript.Outcome.SUCCESS : outcome;
        answer(form, VelmoraIAPWrapper::nativeOnPayment, code, text, emptyPayment());
    }

    private String paymentJson(Purchase p) {
        String mode = operationMode == 1 ? "test"
            : operationMode == 0         ? "production"
                                         : Integer.toString(operationMode);
        return p.item.base()
            .put("mPaymentId", p.paymentId)
            .put("mPurchaseId", p.purchaseId)
            .put("mPurchaseDate", p.purchaseDate)
            .put("mVerifyUrl",
                "https://sandbox.velmora.invalid/verify?purchaseId=" + p.purchaseId
                    + "&mode=" + mode)
            .put("mPassThroughParam", p.passThroughParam)
            .put("mItemImageUrl", p.item.imageUrl())
            .put("mItemDownloadUrl", "")
            .put("mReserved1", "")
            .put("mReserved2", "")
            .toString();
    }

    // A failed payment still answers with every key of the payment object.
    private static String emptyPayment() {
        return new JsonText()
            .put("mItemId", "")
            .put("mItemName", "")
            .put("mItemPrice", 0.0)
            .put("mItemPriceString", "")
            .put("mCurrencyUnit", "")
            .put("mCurrencyCode", "")
            .put("mItemDesc", "")
            .put("mType", "")
            .put("mConsumableYN", "")
            .put("mPaymentId", "")
            .put("mPurchaseId", "")
            .put("mPurchaseDate", 0L)
            .put("mVerifyUrl", "")
            .put("mPassThroughParam", "")
            .put("mItemImageUrl", "")
            .put("mItemDownloadUrl", "")
            .put("mReserved1", "")
            .put("mReserved2", "")
            .toString();
    }
}
