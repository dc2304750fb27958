package com.velmora.android.sdk.iap.lib;

import java.util.concurrent.CountDownLatch;
import java.util.concurrent.TimeUnit;

/**
 * The first use of the wrapper on one thread while another class of the app
 * loads the library on another: the wrapper's initialiser is running when the
 * library's JNI_OnLoad runs, and then waits to load the library itself.
 */
public final class LoadRace {
    private static final CountDownLatch wrapperStarted = new CountDownLatch(1);

    private LoadRace() {}

    static void wrapperInitialising() {
        wrapperStarted.countDown();
        try {
            // Long enough for the other thread to be inside JNI_OnLoad.
            Thread.sleep(300);
        } catch (InterruptedException e) {
            Thread.currentThread().interrupt();
        }
    }

    /** Whether both threads finished within the time: false when they deadlocked. */
    public static boolean run(long timeoutMillis) throws InterruptedException {
        Thread initialiser = new Thread(() -> {
            try {
                Class.forName("com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper", true,
                    LoadRace.class.getClassLoader());
            } catch (ClassNotFoundException e) {
                throw new IllegalStateException(e);
            }
        }, "wrapper-initialiser");
        Thread loader = new Thread(() -> {
            try {
                wrapperStarted.await(timeoutMillis, TimeUnit.MILLISECONDS);
            } catch (InterruptedException e) {
                return;
            }
            System.loadLibrary("VelmoraIAP");
        }, "library-loader");
        // A deadlocked pair must not keep the process from exiting.
        initialiser.setDaemon(true);
        loader.setDaemon(true);
        initialiser.start();
        loader.start();
        initialiser.join(timeoutMillis);
        loader.join(timeoutMillis);
        return !initialiser.isAlive() && !loader.isAlive();
    }

    public static int requests() {
        return VelmoraIAPWrapper.requests.get();
    }
}
