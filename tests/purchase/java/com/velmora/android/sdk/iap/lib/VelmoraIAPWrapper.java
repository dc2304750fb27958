package com.velmora.android.sdk.iap.lib;

import java.util.concurrent.atomic.AtomicLong;

/**
 * The one plain test double of the store's Java wrapper, for every test and
 * benchmark that needs a wrapper which simply takes requests: exactly the
 * contract's five static methods and four native methods. Each request is
 * counted and, while an observer is set (the purchase tests' {@link
 * WrapperProbe} sets itself), handed to it, which may record it or throw.
 * Without an observer a request costs one atomic increment, so that load
 * tests and benchmarks leave nothing behind on the Java side. Loads the native
 * library as the store's wrapper does. Deliberately broken wrappers have
 * doubles of their own.
 */
public final class VelmoraIAPWrapper {
    /** Sees each request with its arguments, on the requesting thread. */
    interface Observer {
        void arrived(String method, Object... args);
    }

    static {
        System.loadLibrary("VelmoraIAP");
    }

    static final AtomicLong requests = new AtomicLong();
    static volatile Observer observer;

    private VelmoraIAPWrapper() {}

    public static void setOperationMode(int mode) {
        requests.incrementAndGet();
        Observer o = observer;
        if (o != null) {
            o.arrived("setOperationMode", mode);
        }
    }

    public static void getProductDetails(String itemIds) {
        requests.incrementAndGet();
        Observer o = observer;
        if (o != null) {
            o.arrived("getProductDetails", itemIds);
        }
    }

    public static void getOwnedList(String productType) {
        requests.incrementAndGet();
        Observer o = observer;
        if (o != null) {
            o.arrived("getOwnedList", productType);
        }
    }

    public static void startPayment(
        String itemId, String passThroughParam, boolean showSuccessDialog) {
        requests.incrementAndGet();
        Observer o = observer;
        if (o != null) {
            o.arrived("startPayment", itemId, passThroughParam, showSuccessDialog);
        }
    }

    public static void consumePurchasedItems(String purchaseIds) {
        requests.incrementAndGet();
        Observer o = observer;
        if (o != null) {
            o.arrived("consumePurchasedItems", purchaseIds);
        }
    }

    static native void nativeOnGetProducts(int code, String text, String json);

    static native void nativeOnGetOwnedProducts(int code, String text, String json);

    static native void nativeOnPayment(int code, String text, String json);

    static native void nativeOnConsumePurchasedItems(int code, String text, String json);
}
