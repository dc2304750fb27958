package com.velmora.jnitest;

/** Runs a native probe, bound by the test with RegisterNatives, on a new Java thread. */
public class NativeProbe {
    public static native void probe();

    public static void runOnNewThread() throws InterruptedException {
        Thread thread = new Thread(NativeProbe::probe, "native-probe");
        thread.start();
        thread.join();
    }
}
