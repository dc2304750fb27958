package com.velmora.android.sdk.iap.lib;

/**
 * Delivers answers from Java in a loop, as the store's wrapper would, so that
 * the native side times many entry-point calls with one call of its own. The
 * peers' entry points and the bare JNI costs are native methods of this
 * class, registered by the benchmark: each takes an answer kind (0 products,
 * 1 payment), the text and the JSON, as the library's entry points do.
 */
public final class BenchDriver {
    private BenchDriver() {}

    static final int LIBRARY = 0;
    static final int SIMDJSON = 1;
    static final int RAPIDJSON_SAX = 2;
    static final int CROSSING = 3;
    static final int UTF_CHARS = 4;
    static final int REGION = 5;

    static native void simdjsonAnswer(int kind, String text, String json);

    static native void rapidSaxAnswer(int kind, String text, String json);

    static native void crossing(int kind, String text, String json);

    static native void utfChars(int kind, String text, String json);

    static native void region(int kind, String text, String json);

    public static void deliver(int target, int kind, int times, String text, String json) {
        switch (target) {
            case LIBRARY:
                if (kind == 0) {
                    for (int i = 0; i < times; ++i) {
                        VelmoraIAPWrapper.nativeOnGetProducts(0, text, json);
                    }
                } else {
                    for (int i = 0; i < times; ++i) {
                        VelmoraIAPWrapper.nativeOnPayment(0, text, json);
                    }
                }
                return;
            case SIMDJSON:
                for (int i = 0; i < times; ++i) {
                    simdjsonAnswer(kind, text, json);
                }
                return;
            case RAPIDJSON_SAX:
                for (int i = 0; i < times; ++i) {
                    rapidSaxAnswer(kind, text, json);
                }
                return;
            case CROSSING:
                for (int i = 0; i < times; ++i) {
                    crossing(kind, text, json);
                }
                return;
            case UTF_CHARS:
                for (int i = 0; i < times; ++i) {
                    utfChars(kind, text, json);
                }
                return;
            default:
                for (int i = 0; i < times; ++i) {
                    region(kind, text, json);
                }
                return;
        }
    }

    public static long requests() {
        return VelmoraIAPWrapper.requests.get();
    }
}
