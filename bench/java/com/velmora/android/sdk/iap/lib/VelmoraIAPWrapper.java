package com.velmora.android.sdk.iap.lib;

import java.util.concurrent.atomic.AtomicLong;

/**
 * The benchmarks' store wrapper: the contract's five static request methods,
 * each only counted, and its four native answer methods. Loads the native
 * library as the store's wrapper does.
 */
public final class VelmoraIAPWrapper {
    static {
        System.loadLibrary("VelmoraIAP");
    }

    static final AtomicLong requests = new AtomicLong();

    private VelmoraIAPWrapper() {}

    public static void setOperationMode(int mode) {
        requests.incrementAndGet();
    }

    public static void getProductDetails(String itemIds) {
        requests.incrementAndGet();
    }

    public static void getOwnedList(String productType) {
        requests.incrementAndGet();
    }

    public static void startPayment(
        String itemId, String passThroughParam, boolean showSuccessDialog) {
        requests.incrementAndGet();
    }

    public static void consumePurchasedItems(String purchaseIds) {
        requests.incrementAndGet();
    }

    static native void nativeOnGetProducts(int code, String text, String json);

    static native void nativeOnGetOwnedProducts(int code, String text, String json);

    static native void nativeOnPayment(int code, String text, String json);

    static native void nativeOnConsumePurchasedItems(int code, String text, String json);
}
