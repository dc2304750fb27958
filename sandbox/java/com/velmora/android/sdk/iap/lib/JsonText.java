package com.velmora.android.sdk.iap.lib;

import java.util.List;

/** Just enough JSON writing for the sandbox store's answers. */
final class JsonText {
    private final StringBuilder out = new StringBuilder("{");

    JsonText put(String key, String value) {
        key(key);
        quote(out, value);
        return this;
    }

    JsonText put(String key, double value) {
        key(key);
        out.append(value);
        return this;
    }

    JsonText put(String key, long value) {
        key(key);
        out.append(value);
        return this;
    }

    @Override
    public String toString() {
        return out + "}";
    }

    static String array(List<JsonText> items) {
        StringBuilder text = new StringBuilder("[");
        for (int i = 0; i < items.size(); ++i) {
            text.append(i == 0 ? "" : ",").append(items.get(i));
        }
        return text.append(']').toString();
    }

    private void key(String key) {
        if (out.length() > 1) {
            out.append(',');
        }
        quote(out, key);
        out.append(':');
    }

    // Non-ASCII text is written as it is; only quotes, backslashes and control
    // characters are escaped.
    private static void quote(StringBuilder text, String value) {
        text.append('"');
        for (char c : value.toCharArray()) {
            switch (c) {
                case '"':
                    text.append("\\\"");
                    break;
                case '\\':
                    text.append("\\\\");
                    break;
                default:
                    if (c < 0x20) {
                        text.append(String.format("\\u%04x", (int) c));
                    } else {
                        text.append(c);
                    }
            }
        }
        text.append('"');
    }
}
