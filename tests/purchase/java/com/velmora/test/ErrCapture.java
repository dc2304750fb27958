package com.velmora.test;

import java.io.ByteArrayOutputStream;
import java.io.PrintStream;
import java.nio.charset.StandardCharsets;

/** Collects what is written to System.err, where the VM describes Java exceptions. */
public final class ErrCapture {
    private static ByteArrayOutputStream captured;
    private static PrintStream original;

    private ErrCapture() {}

    public static synchronized void begin() {
        original = System.err;
        captured = new ByteArrayOutputStream();
        System.setErr(new PrintStream(captured, true, StandardCharsets.UTF_8));
    }

    /** Restores System.err and returns what was written to it since begin(). */
    public static synchronized String end() {
        System.err.flush();
        System.setErr(original);
        String text = captured.toString(StandardCharsets.UTF_8);
        original.print(text);
        return text;
    }
}
