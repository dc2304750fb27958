package com.velmora.android.sdk.iap.lib;

import java.lang.management.ManagementFactory;
import java.util.concurrent.CyclicBarrier;
import java.util.concurrent.atomic.AtomicLong;

/**
 * Delivers answers the way the store's wrapper does, from the calling thread
 * or from many Java threads at once, and reports on the VM's threads.
 */
public final class AnswerDriver {
    private AnswerDriver() {}

    /**
     * Answers with the codes from, from + 1, ..., from + count - 1; code c goes
     * through the entry point of kind c % 4 (products, owned items, payment,
     * consume results) with answers[c % 4] as its JSON text.
     */
    public static void deliverMixed(int from, int count, String[] answers) {
        for (int code = from; code < from + count; ++code) {
            deliver(code, answers[code % 4]);
        }
    }

    /**
     * threads Java threads, released together, each answering perThread
     * product lists; thread t uses the codes t * perThread and up.
     */
    public static void deliverProductsFromThreads(int threads, int perThread, String json)
        throws InterruptedException {
        final CyclicBarrier start = new CyclicBarrier(threads);
        Thread[] running = new Thread[threads];
        for (int t = 0; t < threads; ++t) {
            final int first = t * perThread;
            running[t] = new Thread(() -> {
                try {
                    start.await();
                } catch (Exception e) {
                    throw new IllegalStateException(e);
                }
                for (int i = 0; i < perThread; ++i) {
                    VelmoraIAPWrapper.nativeOnGetProducts(first + i, "thread", json);
                }
            }, "answer-" + t);
            running[t].start();
        }
        for (Thread thread : running) {
            thread.join();
        }
    }

    private static volatile boolean answering;
    private static Thread[] answerers = new Thread[0];
    private static final AtomicLong answered = new AtomicLong();

    /**
     * Starts threads Java daemon threads that answer as the store's threads
     * may, until stopAnswering or the end of the process: thread t cycles
     * through the codes t * 1000 .. t * 1000 + 999 of deliverMixed, with
     * answers[c % 4].
     */
    public static void startAnswering(int threads, String[] answers) {
        answering = true;
        answerers = new Thread[threads];
        for (int t = 0; t < threads; ++t) {
            final int first = t * 1000;
            answerers[t] = new Thread(() -> {
                for (int i = 0; answering; i = (i + 1) % 1000) {
                    deliver(first + i, answers[(first + i) % 4]);
                    answered.incrementAndGet();
                }
            }, "answering-" + t);
            answerers[t].setDaemon(true);
            answerers[t].start();
        }
    }

    /** Stops the answering threads; returns when they have ended. */
    public static void stopAnswering() throws InterruptedException {
        answering = false;
        for (Thread thread : answerers) {
            thread.join();
        }
    }

    /** The answers the answering threads have delivered so far. */
    public static long answered() {
        return answered.get();
    }

    public static long requests() {
        return VelmoraIAPWrapper.requests.get();
    }

    /** Live threads of the VM, attached native threads included. */
    public static int liveThreads() {
        return ManagementFactory.getThreadMXBean().getThreadCount();
    }

    private static void deliver(int code, String json) {
        switch (code % 4) {
            case 0:
                VelmoraIAPWrapper.nativeOnGetProducts(code, "load", json);
                break;
            case 1:
                VelmoraIAPWrapper.nativeOnGetOwnedProducts(code, "load", json);
                break;
            case 2:
                VelmoraIAPWrapper.nativeOnPayment(code, "load", json);
                break;
            default:
                VelmoraIAPWrapper.nativeOnConsumePurchasedItems(code, "load", json);
                break;
        }
    }
}
