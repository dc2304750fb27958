package com.velmora.android.sdk.iap.lib;

/**
 * Sandbox form of the store's Java wrapper for desktop runs: the contract's
 * class path, five static request methods and four native answer methods, in
 * front of a small simulated store ({@link SandboxStore}) instead of the real
 * one. Loading this class loads the native library, as the real wrapper does.
 *
 * <p>The store's behaviour is chosen with the system properties
 * {@code velmora.sandbox.scenario} (the outcome of every payment: default,
 * cancel, error, malformed, duplicate, late or unanswered),
 * {@code velmora.sandbox.script} (the outcomes of the coming requests, see
 * {@link SandboxControl}), {@code velmora.sandbox.state} (a file through which
 * the store remembers purchases across processes) and
 * {@code velmora.sandbox.answerDelayMs} (how long an answer takes, 150 by
 * default). An unknown value, or a damaged state file, fails the class's
 * initialisation with a message naming it.
 */
public final class VelmoraIAPWrapper {
    static {
        System.loadLibrary("VelmoraIAP");
    }

    private static final SandboxStore store = createStore();

    private static SandboxStore createStore() {
        SandboxScript script = new SandboxScript(SandboxScript.Outcome.fromScenario(
            System.getProperty("velmora.sandbox.scenario", "default")));
        script.append(System.getProperty("velmora.sandbox.script", ""));
        String delay = System.getProperty(
            "velmora.sandbox.answerDelayMs", Long.toString(SandboxStore.DEFAULT_ANSWER_DELAY_MS));
        long delayMs;
        try {
            delayMs = Long.parseLong(delay);
        } catch (NumberFormatException e) {
            delayMs = -1;
        }
        if (delayMs < 0) {
            throw new IllegalArgumentException(
                "velmora.sandbox.answerDelayMs must be a number of milliseconds, not '" + delay
                + "'");
        }
        return new SandboxStore(script, System.getProperty("velmora.sandbox.state", ""), delayMs);
    }

    static SandboxStore store() {
        return store;
    }

    private VelmoraIAPWrapper() {}

    /**
     * 0 production, 1 test (reported in the verification URL); payments in
     * any other mode fail with code -1010.
     */
    public static void setOperationMode(int mode) {
        store.setOperationMode(mode);
    }

    /** Comma-separated item ids; empty text asks for the whole catalogue. */
    public static void getProductDetails(String itemIds) {
        store.getProductDetails(itemIds);
    }

    /** "item", "subscription", or "all" (also empty text). */
    public static void getOwnedList(String productType) {
        store.getOwnedList(productType);
    }

    public static void startPayment(
        String itemId, String passThroughParam, boolean showSuccessDialog) {
        store.startPayment(itemId, passThroughParam, showSuccessDialog);
    }

    /** Comma-separated purchase ids. */
    public static void consumePurchasedItems(String purchaseIds) {
        store.consumePurchasedItems(purchaseIds);
    }

    static native void nativeOnGetProducts(int code, String text, String json);

    static native void nativeOnGetOwnedProducts(int code, String text, String json);

    static native void nativeOnPayment(int code, String text, String json);

    static native void nativeOnConsumePurchasedItems(int code, String text, String json);
}
