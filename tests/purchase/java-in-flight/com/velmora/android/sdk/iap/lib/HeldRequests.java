package com.velmora.android.sdk.iap.lib;

import java.util.concurrent.atomic.AtomicInteger;

/** Holds every request to the wrapper double inside its Java method for a while. */
public final class HeldRequests {
    private static final AtomicInteger inside = new AtomicInteger();

    private HeldRequests() {}

    public static void holdFor(final long ms) {
        VelmoraIAPWrapper.observer = (method, args) -> {
            inside.incrementAndGet();
            try {
                Thread.sleep(ms);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        };
    }

    /** Requests that have arrived in the hold. */
    public static int inside() {
        return inside.get();
    }
}
