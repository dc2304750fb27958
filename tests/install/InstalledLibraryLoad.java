// Loads libVelmoraIAP the way the store's Java wrapper does, from
// -Djava.library.path alone: its own dependencies must resolve without help.
public class InstalledLibraryLoad {
    public static void main(String[] args) {
        System.loadLibrary("VelmoraIAP");
        System.out.println("InstalledLibraryLoad: loaded");
    }
}
