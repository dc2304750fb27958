package com.velmora.android.sdk.iap.lib;

import java.util.concurrent.atomic.AtomicInteger;

/**
 * A wrapper whose static initialiser takes its time before it loads the
 * library, so that another thread can load the library meanwhile: see
 * {@link LoadRace}. Requests are only counted.
 */
public final class VelmoraIAPWrapper {
    static final AtomicInteger requests = new AtomicInteger();

    static {
        LoadRace.wrapperInitialising();
        System.loadLibrary("VelmoraIAP");
    }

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
