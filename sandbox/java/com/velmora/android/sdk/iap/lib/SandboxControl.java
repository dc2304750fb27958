package com.velmora.android.sdk.iap.lib;

/**
 * The game's or test's hand on the sandbox store: scripts the outcome of the
 * coming requests, in order, one queue per request (see {@link SandboxScript}).
 *
 * <pre>
 *   SandboxControl.script("startPayment:cancel,startPayment:success");
 * </pre>
 *
 * The same steps can be given at start-up with the system property
 * {@code velmora.sandbox.script}. Unknown requests or outcomes throw an
 * {@link IllegalArgumentException} and leave the script unchanged.
 */
public final class SandboxControl {
    private SandboxControl() {}

    /** Appends steps {@code request:outcome}, comma-separated. */
    public static void script(String steps) {
        VelmoraIAPWrapper.store().script().append(steps);
    }

    /** Drops the steps not yet taken. */
    public static void clearScript() {
        VelmoraIAPWrapper.store().script().clear();
    }

    /** The steps not yet taken, comma-separated; empty when all were. */
    public static String pendingScript() {
        return VelmoraIAPWrapper.store().script().pending();
    }
}
