package com.velmora.testsupport;

/** A class of the app's own, for the support's tests; counts its initialisations. */
public final class SupportFixture {
    public static int initialised;

    static {
        ++initialised;
    }

    private SupportFixture() {}

    public static ClassLoader loader() {
        return SupportFixture.class.getClassLoader();
    }

    public static void nothing() {}
}
