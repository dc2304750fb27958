package com.velmora.testsupport;

/**
 * Runs a test's native code below a Java frame of a class in the app's class
 * loader, as a native method of the game or the store's wrapper runs: there
 * FindClass searches that loader, as it does in JNI_OnLoad. The task is the
 * address of a native callable; the test binary binds {@link #run} itself.
 */
public final class NativeCall {
    private NativeCall() {}

    /** Runs the task on the calling thread. */
    public static native void run(long task);

    /** Runs the task on a new Java thread and returns when that thread has ended. */
    public static void runOnNewThread(long task) throws InterruptedException {
        Thread thread = new Thread(() -> run(task), "native-call");
        thread.start();
        thread.join();
    }
}
