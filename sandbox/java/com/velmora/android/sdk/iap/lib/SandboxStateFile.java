package com.velmora.android.sdk.iap.lib;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.ByteBuffer;
import java.nio.channels.FileChannel;
import java.nio.channels.FileLock;
import java.nio.channels.OverlappingFileLockException;
import java.nio.charset.CharacterCodingException;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.DirectoryIteratorException;
import java.nio.file.DirectoryStream;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.HashSet;
import java.util.List;
import java.util.Set;

/**
 * What the sandbox store remembers between processes, as a text file of
 * lines: the purchase-id counter, the owned purchases, and every completed
 * payment with whether it was consumed.
 *
 * <pre>
 *   velmora-sandbox-state 1
 *   next 42
 *   owned 41 gems_100 1766300000000 cGxheWVyPTQy
 *   paid 41 gems_100 0
 *   end
 * </pre>
 *
 * The counter is written ahead: every id below it may have been handed out,
 * so every purchase's id is below it. A save writes a temporary file of its
 * own name beside it, forces it to the disk and renames it over the old
 * one, so a process killed at any moment leaves the old state or the new
 * one. A file without its header or its last line, or whose lines
 * contradict each other, is refused rather than read in part. One store
 * holds the file at a time (lock()).
 */
final class SandboxStateFile {
    static final String HEADER = "velmora-sandbox-state 1";
    static final String END = "end";

    static final class OwnedLine {
        final long serial;
        final String itemId;
        final long purchaseDate;
        final String passThroughParam; // as the store keeps it, in Base64

        OwnedLine(long serial, String itemId, long purchaseDate, String passThroughParam) {
            this.serial = serial;
            this.itemId = itemId;
            this.purchaseDate = purchaseDate;
            this.passThroughParam = passThroughParam;
        }
    }

    static final class PaidLine {
        final long serial;
        final String itemId;
        final boolean consumed;

        PaidLine(long serial, String itemId, boolean consumed) {
            this.serial = serial;
            this.itemId = itemId;
            this.consumed = consumed;
        }
    }

    static final class Snapshot {
        long nextSerial;
        final List<OwnedLine> owned = new ArrayList<>();
        final List<PaidLine> paid = new ArrayList<>();
    }

    private final Path path;
    private final String temporaryPrefix;
    private FileChannel lock; // held for the store's life, released by the process's end

    SandboxStateFile(String path) {
        this.path = Path.of(path).toAbsolutePath();
        this.temporaryPrefix = this.path.getFileName() + ".";
    }

    String path() {
        return path.toString();
    }

    /**
     * Takes the file for this process: an exclusive lock on FILE.lock beside
     * it, which names the holder for a second store. Temporary files left by
     * a killed holder are removed.
     */
    void lock() {
        Path lockPath = path.resolveSibling(path.getFileName() + ".lock");
        FileLock taken = null;
        FileChannel channel = null;
        try {
            channel = FileChannel.open(lockPath, StandardOpenOption.CREATE, StandardOpenOption.READ,
                StandardOpenOption.WRITE);
            try {
                taken = channel.tryLock();
            } catch (OverlappingFileLockException sameVm) {
                taken = null;
            }
            if (taken == null) {
                String holder =
                    new String(Files.readAllBytes(lockPath), StandardCharsets.UTF_8).trim();
                channel.close();
                throw new IllegalStateException("the sandbox state file " + path
                    + " is in use by another sandbox store ("
                    + (holder.isEmpty() ? "holder unknown" : holder)
                    + "); give each game or test run a state file of its own");
            }
            channel.truncate(0);
            channel.write(ByteBuffer.wrap(("process " + ProcessHandle.current().pid() + "\n")
                                              .getBytes(StandardCharsets.UTF_8)),
                0);
            lock = channel;
        } catch (IOException e) {
            closeQuietly(channel);
            throw new UncheckedIOException(
                "cannot lock the sandbox state file " + path + " (with " + lockPath + ")", e);
        }
        removeLeftovers();
    }

    private void removeLeftovers() {
        Path folder = path.getParent();
        try (DirectoryStream<Path> leftovers =
                 Files.newDirectoryStream(folder, temporaryPrefix + "*.tmp")) {
            for (Path leftover : leftovers) {
                Files.deleteIfExists(leftover);
            }
        } catch (IOException | DirectoryIteratorException e) {
            // A leftover costs a few bytes; the next start tries again.
        }
    }

    private static void closeQuietly(FileChannel channel) {
        if (channel != null) {
            try {
                channel.close();
            } catch (IOException ignored) {
                // Closing only gives the descriptor back.
            }
        }
    }

    /** A line of the file as read, for a refusal to name it. */
    private static final class Numbered {
        final int number;
        final long serial;
        final boolean owned;
        final String text;

        Numbered(int number, long serial, boolean owned, String text) {
            this.number = number;
            this.serial = serial;
            this.owned = owned;
            this.text = text;
        }
    }

    /** The remembered state; null when there is no file yet. */
    Snapshot load() {
        List<String> lines;
        try {
            lines = Files.readAllLines(path, StandardCharsets.UTF_8);
        } catch (NoSuchFileException none) {
            return null;
        } catch (CharacterCodingException notText) {
            throw damaged("it is not UTF-8 text");
        } catch (IOException e) {
            throw new UncheckedIOException("cannot read the sandbox state file " + path, e);
        }
        if (lines.isEmpty() || !lines.get(0).equals(HEADER)) {
            throw damaged("it does not begin with '" + HEADER + "'");
        }
        if (lines.size() < 2 || !lines.get(lines.size() - 1).equals(END)) {
            throw damaged("its last line is not '" + END + "': it was cut short");
        }
        Snapshot snapshot = new Snapshot();
        int counterLine = 0;
        List<Numbered> purchases = new ArrayList<>();
        Set<Long> paidSerials = new HashSet<>();
        for (int i = 1; i < lines.size() - 1; ++i) {
            String line = lines.get(i);
            int number = i + 1;
            String[] f = line.split(" ", -1);
            try {
                if (f[0].equals("next") && f.length == 2) {
                    if (counterLine != 0) {
                        throw damaged("line " + number + ": a second 'next' line");
                    }
                    snapshot.nextSerial = Long.parseLong(f[1]);
                    counterLine = number;
                } else if (f[0].equals("owned") && f.length == 5) {
                    OwnedLine owned = new OwnedLine(Long.parseLong(f[1]), f[2],
                        Long.parseLong(f[3]), f[4].equals("-") ? "" : f[4]);
                    snapshot.owned.add(owned);
                    purchases.add(new Numbered(number, owned.serial, true, line));
                } else if (f[0].equals("paid") && f.length == 4) {
                    PaidLine paid = new PaidLine(Long.parseLong(f[1]), f[2], f[3].equals("1"));
                    snapshot.paid.add(paid);
                    paidSerials.add(paid.serial);
                    purchases.add(new Numbered(number, paid.serial, false, line));
                } else {
                    throw damaged("line " + number + ": unknown line '" + line + "'");
                }
            } catch (NumberFormatException e) {
                throw damaged("line " + number + ": bad number in '" + line + "'");
            }
        }
        if (counterLine == 0) {
            throw damaged("no 'next' line");
        }
        // Ids come from the counter, each once, and only a payment makes a
        // purchase: a file saying otherwise would hand out an id twice.
        Set<Long> ownedSeen = new HashSet<>();
        Set<Long> paidSeen = new HashSet<>();
        for (Numbered p : purchases) {
            String at = "line " + p.number + ": ";
            if (p.serial >= snapshot.nextSerial) {
                throw damaged(at + "purchase " + p.serial + " is not below the counter "
                    + snapshot.nextSerial + " of line " + counterLine);
            }
            if (p.owned && !ownedSeen.add(p.serial)) {
                throw damaged(at + "purchase " + p.serial + " is owned twice");
            }
            if (p.owned && !paidSerials.contains(p.serial)) {
                throw damaged(at + "purchase " + p.serial + " is owned but was never paid");
            }
            if (!p.owned && !paidSeen.add(p.serial)) {
                throw damaged(at + "payment " + p.serial + " is listed twice");
            }
        }
        return snapshot;
    }

    /**
     * Writes the snapshot and forces it to the disk; it is the file's
     * content once this returns. Throws UncheckedIOException, leaving the
     * old file, when anything fails.
     */
    void save(Snapshot snapshot) {
        StringBuilder text = new StringBuilder(HEADER).append('\n');
        text.append("next ").append(snapshot.nextSerial).append('\n');
        for (OwnedLine o : snapshot.owned) {
            text.append("owned ")
                .append(o.serial)
                .append(' ')
                .append(o.itemId)
                .append(' ')
                .append(o.purchaseDate)
                .append(' ')
                .append(o.passThroughParam.isEmpty() ? "-" : o.passThroughParam)
                .append('\n');
        }
        for (PaidLine p : snapshot.paid) {
            text.append("paid ")
                .append(p.serial)
                .append(' ')
                .append(p.itemId)
                .append(' ')
                .append(p.consumed ? '1' : '0')
                .append('\n');
        }
        text.append(END).append('\n');
        Path temporary = null;
        try {
            // A name of its own: no other writer can meet it.
            temporary = Files.createTempFile(path.getParent(), temporaryPrefix, ".tmp");
            try (FileOutputStream out = new FileOutputStream(temporary.toFile())) {
                out.write(text.toString().getBytes(StandardCharsets.UTF_8));
                out.flush();
                out.getFD().sync();
            }
            try {
                Files.move(temporary, path, StandardCopyOption.REPLACE_EXISTING,
                    StandardCopyOption.ATOMIC_MOVE);
            } catch (AtomicMoveNotSupportedException e) {
                throw new IOException("the file system cannot rename atomically", e);
            }
            temporary = null;
            syncFolder();
        } catch (IOException e) {
            if (temporary != null) {
                try {
                    Files.deleteIfExists(temporary);
                } catch (IOException ignored) {
                    // Removed at the next start.
                }
            }
            throw new UncheckedIOException("cannot write the sandbox state file " + path, e);
        }
    }

    // The rename itself reaches the disk only with the folder's entry.
    private void syncFolder() {
        Path folder = path.getParent();
        if (folder == null) {
            return;
        }
        try (FileChannel channel = FileChannel.open(folder, StandardOpenOption.READ)) {
            channel.force(true);
        } catch (IOException notOnThisSystem) {
            // Some systems do not open folders; the rename is still atomic.
        }
    }

    private IllegalStateException damaged(String why) {
        return new IllegalStateException("the sandbox state file " + path + " is damaged (" + why
            + "); delete it to start afresh");
    }
}
