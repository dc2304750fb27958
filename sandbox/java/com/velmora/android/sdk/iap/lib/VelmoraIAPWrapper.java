package com.velmora.android.sdk.iap.lib;

/**
 * Sandbox form of the store's Java wrapper for desktop runs: the contract's
 * class path, five static request methods and four native answer methods, in
 * front of a small simulated store ({@link SandboxStore}) instead of the real
 * one. Loading this class loads the native library, as the real wrapper does.
 *
 * <p>The store's behaviour is chosen with the system properties
 * {@code velmora.sandbox.scenario} (the outcome of every payment: default,
 * cancel, error, malformed, duplicate or late) and {@code velmora.sandbox.script}
 * (the outcomes of the coming requests, see {@link SandboxControl}). An
 * unknown value fails the class's initialisation with a message naming it.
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
        return new SandboxStore(script);
    }

    static SandboxStore store() {
        return store;
    }

    private VelmoraIAPWrapper() {}

    /** 0 production, 1 test; the sandbox only reports it in the verification URL. */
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
