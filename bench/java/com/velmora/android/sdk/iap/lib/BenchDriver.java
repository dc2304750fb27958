package com.velmora.android.sdk.iap.lib;

/**
 * Delivers answers from Java in a loop, as the store's wrapper would, so that
 * the native side can time many entry-point calls with one call of its own.
 * rawOnGetProducts is the benchmark's raw-JNI baseline, registered by it.
 */
public final class BenchDriver {
    private BenchDriver() {}

    static native void rawOnGetProducts(int code, String text, String json);

    public static void deliverProducts(int times, String text, String json) {
        for (int i = 0; i < times; ++i) {
            VelmoraIAPWrapper.nativeOnGetProducts(i, text, json);
        }
    }

    public static void deliverRaw(int times, String text, String json) {
        for (int i = 0; i < times; ++i) {
            rawOnGetProducts(i, text, json);
        }
    }

    public static long requests() {
        return VelmoraIAPWrapper.requests.get();
    }
}
