package com.velmora.android.sdk.iap.lib;

/**
 * Test double of the store's Java wrapper. It has exactly the contract's five
 * static methods and four native methods; each request is handed to
 * {@link WrapperProbe}, which records it and, when told to, throws. Answers are
 * delivered through the native methods by the probe.
 */
public final class VelmoraIAPWrapper {
    static {
        System.loadLibrary("VelmoraIAP");
    }

    private VelmoraIAPWrapper() {}

    public static void setOperationMode(int mode) {
        WrapperProbe.arrived("setOperationMode", mode);
    }

    public static void getProductDetails(String itemIds) {
        WrapperProbe.arrived("getProductDetails", itemIds);
    }

    public static void getOwnedList(String productType) {
        WrapperProbe.arrived("getOwnedList", productType);
    }

    public static void startPayment(
        String itemId, String passThroughParam, boolean showSuccessDialog) {
        WrapperProbe.arrived("startPayment", itemId, passThroughParam, showSuccessDialog);
    }

    public static void consumePurchasedItems(String purchaseIds) {
        WrapperProbe.arrived("consumePurchasedItems", purchaseIds);
    }

    static native void nativeOnGetProducts(int code, String text, String json);

    static native void nativeOnGetOwnedProducts(int code, String text, String json);

    static native void nativeOnPayment(int code, String text, String json);

    static native void nativeOnConsumePurchasedItems(int code, String text, String json);
}
