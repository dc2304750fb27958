package com.velmora.test;

/**
 * Loads the native library from an app class other than the store's wrapper,
 * as a game's own Java code may: the library's JNI_OnLoad then runs with this
 * class's loader.
 */
public final class LibraryLoader {
    private LibraryLoader() {}

    public static void load() {
        System.loadLibrary("VelmoraIAP");
    }
}
