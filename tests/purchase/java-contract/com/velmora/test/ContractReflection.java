package com.velmora.test;

import java.io.File;
import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.net.URL;
import java.net.URLClassLoader;

/**
 * Reads a class's methods by reflection, without initialising the class, in
 * the form the contract test compares: "[public ][static ][native ]name(descriptor)".
 */
public final class ContractReflection {
    private ContractReflection() {}

    /**
     * Every method the class declares, one line each, the class read from
     * "jar!className" in a class loader of its own.
     */
    public static String[] methodsOf(String jarAndClass) throws Exception {
        int bang = jarAndClass.indexOf('!');
        URL jar = new File(jarAndClass.substring(0, bang)).toURI().toURL();
        Method[] methods;
        // Open while the methods' types are resolved.
        try (URLClassLoader loader = new URLClassLoader(new URL[] {jar}, null)) {
            methods =
                Class.forName(jarAndClass.substring(bang + 1), false, loader).getDeclaredMethods();
        }
        String[] lines = new String[methods.length];
        for (int i = 0; i < methods.length; ++i) {
            Method m = methods[i];
            StringBuilder line = new StringBuilder();
            int modifiers = m.getModifiers();
            if (Modifier.isPublic(modifiers)) {
                line.append("public ");
            }
            if (Modifier.isStatic(modifiers)) {
                line.append("static ");
            }
            if (Modifier.isNative(modifiers)) {
                line.append("native ");
            }
            line.append(m.getName()).append('(');
            for (Class<?> p : m.getParameterTypes()) {
                line.append(descriptor(p));
            }
            lines[i] = line.append(')').append(descriptor(m.getReturnType())).toString();
        }
        return lines;
    }

    /**
     * The descriptor of a parameter list written as Java source writes it
     * ("java.lang.String, boolean"), each type resolved in the VM.
     */
    public static String parameterDescriptor(String javaTypes) throws ClassNotFoundException {
        StringBuilder out = new StringBuilder("(");
        for (String name : javaTypes.split(",")) {
            String type = name.trim();
            if (!type.isEmpty()) {
                out.append(descriptor(typeNamed(type)));
            }
        }
        return out.append(')').toString();
    }

    private static Class<?> typeNamed(String name) throws ClassNotFoundException {
        switch (name) {
            case "int":
                return int.class;
            case "boolean":
                return boolean.class;
            case "long":
                return long.class;
            default:
                return Class.forName(name, false, ContractReflection.class.getClassLoader());
        }
    }

    private static String descriptor(Class<?> type) {
        if (type.isArray()) {
            return type.getName().replace('.', '/');
        }
        if (type == void.class) {
            return "V";
        }
        if (type == int.class) {
            return "I";
        }
        if (type == boolean.class) {
            return "Z";
        }
        if (type == long.class) {
            return "J";
        }
        if (type.isPrimitive()) {
            return "?" + type.getName();
        }
        return "L" + type.getName().replace('.', '/') + ";";
    }
}
