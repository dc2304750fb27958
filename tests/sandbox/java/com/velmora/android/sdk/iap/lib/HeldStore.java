package com.velmora.android.sdk.iap.lib;

import java.util.concurrent.CountDownLatch;

/**
 * Holds the sandbox store's lock for a while from a daemon thread of its own,
 * so that every request arriving meanwhile waits inside the wrapper's Java
 * method.
 */
public final class HeldStore {
    private static volatile Thread holder;

    private HeldStore() {}

    public static void holdFor(final long ms) throws InterruptedException {
        final Object store = VelmoraIAPWrapper.store();
        final CountDownLatch taken = new CountDownLatch(1);
        Thread thread = new Thread(() -> hold(store, taken, ms), "held-store");
        thread.setDaemon(true);
        holder = thread;
        thread.start();
        taken.await();
    }

    private static void hold(Object store, CountDownLatch taken, long ms) {
        synchronized (store) {
            taken.countDown();
            try {
                Thread.sleep(ms);
            } catch (InterruptedException e) {
                Thread.currentThread().interrupt();
            }
        }
    }

    /** Threads waiting for the store's lock now. */
    public static int waiting() {
        int count = 0;
        for (Thread thread : Thread.getAllStackTraces().keySet()) {
            if (thread != holder && thread.getState() == Thread.State.BLOCKED) {
                ++count;
            }
        }
        return count;
    }
}
