package com.velmora.android.sdk.iap.lib;

import java.io.FileOutputStream;
import java.io.IOException;
import java.io.UncheckedIOException;
import java.nio.channels.FileChannel;
import java.nio.charset.StandardCharsets;
import java.nio.file.AtomicMoveNotSupportedException;
import java.nio.file.Files;
import java.nio.file.NoSuchFileException;
import java.nio.file.Path;
import java.nio.file.StandardCopyOption;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;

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
 * A save writes a temporary file beside it, forces it to the disk and
 * renames it over the old one, so a process killed at any moment leaves the
 * old state or the new one. A file without its header or its last line is
 * refused rather than read in part.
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
    private final Path temporary;

    SandboxStateFile(String path) {
        this.path = Path.of(path).toAbsolutePath();
        this.temporary = this.path.resolveSibling(this.path.getFileName() + ".tmp");
    }

    String path() {
        return path.toString();
    }

    /** The remembered state; null when there is no file yet. */
    Snapshot load() {
        List<String> lines;
        try {
            lines = Files.readAllLines(path, StandardCharsets.UTF_8);
        } catch (NoSuchFileException none) {
            return null;
        } catch (IOException e) {
            throw new UncheckedIOException("cannot read the sandbox state file " + path, e);
        }
        if (lines.size() < 3 || !lines.get(0).equals(HEADER)
            || !lines.get(lines.size() - 1).equals(END)) {
            throw damaged("it does not begin with '" + HEADER + "' and end with '" + END + "'");
        }
        Snapshot snapshot = new Snapshot();
        boolean counted = false;
        for (String line : lines.subList(1, lines.size() - 1)) {
            String[] f = line.split(" ", -1);
            try {
                if (f[0].equals("next") && f.length == 2) {
                    snapshot.nextSerial = Long.parseLong(f[1]);
                    counted = true;
                } else if (f[0].equals("owned") && f.length == 5) {
                    snapshot.owned.add(new OwnedLine(Long.parseLong(f[1]), f[2],
                        Long.parseLong(f[3]), f[4].equals("-") ? "" : f[4]));
                } else if (f[0].equals("paid") && f.length == 4) {
                    snapshot.paid.add(new PaidLine(Long.parseLong(f[1]), f[2], f[3].equals("1")));
                } else {
                    throw damaged("unknown line '" + line + "'");
                }
            } catch (NumberFormatException e) {
                throw damaged("bad number in '" + line + "'");
            }
        }
        if (!counted) {
            throw damaged("no 'next' line");
        }
        return snapshot;
    }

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
        try {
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
            syncFolder();
        } catch (IOException e) {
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
