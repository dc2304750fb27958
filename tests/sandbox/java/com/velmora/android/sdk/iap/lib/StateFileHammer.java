package com.velmora.android.sdk.iap.lib;

/**
 * Writes the sandbox store's state file over and over until it is killed
 * ({@code write FILE}), or reads it back ({@code check FILE}). Snapshot n
 * has counter n + 1 and n owned lines, each paid, so a file mixing two
 * writes cannot pass as whole.
 */
public final class StateFileHammer {
    private StateFileHammer() {}

    public static void main(String[] args) {
        SandboxStateFile file = new SandboxStateFile(args[1]);
        if (args[0].equals("write")) {
            SandboxStateFile.Snapshot snapshot = new SandboxStateFile.Snapshot();
            for (long n = 1;; ++n) {
                snapshot.nextSerial = n + 1;
                snapshot.owned.add(new SandboxStateFile.OwnedLine(n, "gems_100", n, "cGxheWVy"));
                snapshot.paid.add(new SandboxStateFile.PaidLine(n, "gems_100", false));
                file.save(snapshot);
            }
        }
        SandboxStateFile.Snapshot read;
        try {
            read = file.load();
        } catch (IllegalStateException damaged) {
            System.out.println(damaged.getMessage());
            System.exit(4);
            return;
        }
        if (read == null) {
            System.out.println("no file");
            return;
        }
        boolean whole =
            read.owned.size() == read.nextSerial - 1 && read.paid.size() == read.owned.size();
        System.out.println((whole ? "whole" : "mixed") + ": counter " + read.nextSerial + ", "
            + read.owned.size() + " owned");
        System.exit(whole ? 0 : 3);
    }
}
