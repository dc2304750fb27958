package com.velmora.android.sdk.iap.lib;

/**
 * A wrapper class whose request methods all miss the contract: wrong
 * parameter types, a wrong result, an instance method. None of them may be
 * called by the library.
 */
public final class VelmoraIAPWrapper {
    private VelmoraIAPWrapper() {}

    private static void called(String method) {
        System.err.println("incomplete wrapper called: " + method);
    }

    public static void setOperationMode(long mode) {
        called("setOperationMode");
    }

    public static void getProductDetails(Object itemIds) {
        called("getProductDetails");
    }

    public void getOwnedList(String productType) {
        called("getOwnedList");
    }

    public static void startPayment(String itemId, String passThroughParam, Boolean dialog) {
        called("startPayment");
    }

    public static int consumePurchasedItems(String purchaseIds) {
        called("consumePurchasedItems");
        return 0;
    }
}
