package com.velmora.android.sdk.iap.lib;

/**
 * The benchmarks' store wrapper: the contract's five static methods, each
 * doing no more than counting, and its four native methods. Loads the native
 * library the way the store's wrapper does.
 */
public final class VelmoraIAPWrapper {
    static {
        System.loadLibrary("VelmoraIAP");
    }

    static volatile long requests;

    private VelmoraIAPWrapper() {}

    public static void setOperationMode(int mode) {
        requests++;
    }

    public static void getProductDetails(String itemIds) {
        requests++;
    }

    public static void getOwnedList(String productType) {
        requests++;
    }

    public static void startPayment(
        String itemId, String passThroughParam, boolean showSuccessDialog) {
        requests++;
    }

    public static void consumePurchasedItems(String purchaseIds) {
        requests++;
    }

    static native void nativeOnGetProducts(int code, String text, String json);

    static native void nativeOnGetOwnedProducts(int code, String text, String json);

    static native void nativeOnPayment(int code, String text, String json);

    static native void nativeOnConsumePurchasedItems(int code, String text, String json);
}
