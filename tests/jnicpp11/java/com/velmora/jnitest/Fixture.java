package com.velmora.jnitest;

import java.lang.management.ManagementFactory;

/** Java side of the JNI layer's tests: members of every JNI type, and calls that record. */
public class Fixture {
    /** What the last recording call received, as "descriptor:value". */
    public static String last = "";

    public static void reset() {
        last = "";
    }

    public static void setOperationMode(int mode) {
        last = "setOperationMode:" + mode;
    }

    public static void take(boolean v) {
        last = "Z:" + v;
    }

    public static void take(byte v) {
        last = "B:" + v;
    }

    public static void take(char v) {
        last = "C:" + (int) v;
    }

    public static void take(short v) {
        last = "S:" + v;
    }

    public static void take(int v) {
        last = "I:" + v;
    }

    public static void take(long v) {
        last = "J:" + v;
    }

    public static void take(float v) {
        last = "F:" + v;
    }

    public static void take(double v) {
        last = "D:" + v;
    }

    public static void take(String v) {
        last = "String:" + (v == null ? "null" : "[" + v + "]");
    }

    public static void take(Object v) {
        last = "Object:" + v;
    }

    public static void take(byte[] v) {
        last = "[B:" + v.length;
    }

    public static void take(int[] v) {
        last = "[I:" + v.length;
    }

    public static void take(String a, String b, boolean flag) {
        last = "StringStringZ:" + a + "," + b + "," + flag;
    }

    public static void take(int a, long b, double c, boolean d, String e) {
        last = "IJDZString:" + a + "," + b + "," + c + "," + d + "," + e;
    }

    public static void fail(String message) {
        throw new IllegalStateException(message);
    }

    public static int liveThreadCount() {
        return ManagementFactory.getThreadMXBean().getThreadCount();
    }

    // One member of each result type, static and instance, method and field.

    public static boolean staticZ() {
        return true;
    }

    public static byte staticB() {
        return -5;
    }

    public static char staticC() {
        return '\u00e9';
    }

    public static short staticS() {
        return -12345;
    }

    public static int staticI() {
        return -7;
    }

    public static long staticJ() {
        return (1L << 40) - 7;
    }

    public static float staticF() {
        return 1.5f;
    }

    public static double staticD() {
        return -2.25;
    }

    public static Object staticObject() {
        return "object";
    }

    public static String staticString() {
        return "text";
    }

    public static String[] staticArray() {
        return new String[] {"a", "b"};
    }

    public static boolean staticFieldZ = true;
    public static byte staticFieldB = -5;
    public static char staticFieldC = '\u00e9';
    public static short staticFieldS = -12345;
    public static int staticFieldI = -7;
    public static long staticFieldJ = (1L << 40) - 7;
    public static float staticFieldF = 1.5f;
    public static double staticFieldD = -2.25;
    public static Object staticFieldObject = "object";
    public static String staticFieldString = "text";
    public static String[] staticFieldArray = {"a", "b"};

    public boolean instanceZ() {
        return true;
    }

    public byte instanceB() {
        return -5;
    }

    public char instanceC() {
        return '\u00e9';
    }

    public short instanceS() {
        return -12345;
    }

    public int instanceI() {
        return -7;
    }

    public long instanceJ() {
        return (1L << 40) - 7;
    }

    public float instanceF() {
        return 1.5f;
    }

    public double instanceD() {
        return -2.25;
    }

    public Object instanceObject() {
        return "object";
    }

    public String instanceString() {
        return "text";
    }

    public String[] instanceArray() {
        return new String[] {"a", "b"};
    }

    public boolean fieldZ = true;
    public byte fieldB = -5;
    public char fieldC = '\u00e9';
    public short fieldS = -12345;
    public int fieldI = -7;
    public long fieldJ = (1L << 40) - 7;
    public float fieldF = 1.5f;
    public double fieldD = -2.25;
    public Object fieldObject = "object";
    public String fieldString = "text";
    public String[] fieldArray = {"a", "b"};

    public int counter;

    public void increment() {
        counter++;
    }

    public String nullText() {
        return null;
    }

    public String echo(String text) {
        return text;
    }

    public String throwingText() {
        throw new IllegalArgumentException("no text");
    }
}
