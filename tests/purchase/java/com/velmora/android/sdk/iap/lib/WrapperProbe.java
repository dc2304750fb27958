package com.velmora.android.sdk.iap.lib;

import java.lang.management.ManagementFactory;
import java.util.ArrayList;
import java.util.List;

/**
 * The tests' handle on the wrapper double: what arrived, on which thread, what
 * to throw, and answers to deliver from the calling thread or from threads of
 * its own. Touching this class loads the native library through the double
 * and makes the probe the double's observer of every request.
 */
public final class WrapperProbe {
    private static final class Request {
        final String line;
        final Thread thread;

        Request(String line, Thread thread) {
            this.line = line;
            this.thread = thread;
        }
    }

    private static final List<Request> requests = new ArrayList<>();
    private static volatile String throwingMethod = "";

    static {
        VelmoraIAPWrapper.observer = WrapperProbe::arrived;
    }

    private WrapperProbe() {}

    /** Initialises the double, whose static initialiser loads the library. */
    public static void load() {
        try {
            Class.forName("com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper", true,
                WrapperProbe.class.getClassLoader());
        } catch (ClassNotFoundException e) {
            throw new IllegalStateException(e);
        }
    }

    static void arrived(String method, Object... args) {
        StringBuilder line = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; ++i) {
            if (i > 0) {
                line.append(',');
            }
            render(line, args[i]);
        }
        line.append(')');
        synchronized (requests) {
            requests.add(new Request(line.toString(), Thread.currentThread()));
        }
        if (throwingMethod.equals(method)) {
            throw new IllegalStateException("double told to throw from " + method);
        }
    }

    // Strings quoted, with every UTF-16 unit outside printable ASCII as \\uXXXX,
    // so that an empty string, a null and each character are told apart.
    private static void render(StringBuilder out, Object arg) {
        if (!(arg instanceof String)) {
            out.append(arg);
            return;
        }
        out.append('"');
        for (char c : ((String) arg).toCharArray()) {
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
                out.append(c);
            } else {
                out.append(String.format("\\u%04x", (int) c));
            }
        }
        out.append('"');
    }

    /** The requests since the last call, oldest first; with threads, each line is prefixed. */
    public static String[] takeRequests(boolean withThreads) {
        synchronized (requests) {
            String[] lines = new String[requests.size()];
            for (int i = 0; i < lines.length; ++i) {
                Request r = requests.get(i);
                lines[i] = withThreads ? r.thread.getId() + ":"
                        + (r.thread.isAlive() ? "alive" : "ended") + " " + r.line
                                       : r.line;
            }
            requests.clear();
            return lines;
        }
    }

    /** Makes the named request method throw; an empty name stops it. */
    public static void throwFrom(String method) {
        throwingMethod = method;
    }

    public static int liveThreadCount() {
        return ManagementFactory.getThreadMXBean().getThreadCount();
    }

    /** Delivers one answer on the calling thread. */
    public static void deliver(String kind, int code, String text, String json) {
        switch (kind) {
            case "products":
                VelmoraIAPWrapper.nativeOnGetProducts(code, text, json);
                break;
            case "owned":
                VelmoraIAPWrapper.nativeOnGetOwnedProducts(code, text, json);
                break;
            case "payment":
                VelmoraIAPWrapper.nativeOnPayment(code, text, json);
                break;
            case "consume":
                VelmoraIAPWrapper.nativeOnConsumePurchasedItems(code, text, json);
                break;
            default:
                throw new IllegalArgumentException(kind);
        }
    }

    /**
     * Starts {@code threads} threads that each deliver {@code perThread} answers of
     * the four kinds in turn, all released at once; answer number n carries the
     * code n and the text "n". Returns when all have finished.
     */
    public static void deliverFromThreads(int threads, int perThread, String[] jsonByKind)
        throws InterruptedException {
        final String[] kinds = {"products", "owned", "payment", "consume"};
        final java.util.concurrent.CountDownLatch start =
            new java.util.concurrent.CountDownLatch(1);
        List<Thread> started = new ArrayList<>();
        for (int t = 0; t < threads; ++t) {
            final int first = t * perThread;
            Thread thread = new Thread(() -> {
                try {
                    start.await();
                } catch (InterruptedException e) {
                    return;
                }
                for (int n = first; n < first + perThread; ++n) {
                    deliver(kinds[n % 4], n, Integer.toString(n), jsonByKind[n % 4]);
                }
            }, "answer-" + t);
            thread.start();
            started.add(thread);
        }
        start.countDown();
        for (Thread thread : started) {
            thread.join();
        }
    }
}
