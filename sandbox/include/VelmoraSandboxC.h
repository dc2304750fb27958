/*
 * The sandbox store started from C: the C form of VelmoraSandbox.h, for a
 * game or plug-in written against the library's C interface. It starts a
 * Java VM in this process with the sandbox form of the store's Java wrapper,
 * which loads libVelmoraIAP as the real one does on Android; the C
 * interface's requests and answers then go through the simulated store.
 *
 *     char error[512];
 *     VelmoraSandboxOptions options = VELMORA_SANDBOX_DEFAULT_OPTIONS;
 *     options.script = "startPayment:cancel,startPayment:success";
 *     options.stateFile = "store.state";
 *     VelmoraSandboxVm* store = VelmoraSandbox_start(&options, error, sizeof error);
 *     if (store == NULL) { ... error says why ... }
 *     ...
 *     VelmoraSandbox_destroy(store);
 *
 * The same rules hold as for the C++ helper: one VM per process, started on
 * a thread that stays attached, destroyed last on that thread; destruction
 * first delivers every answer still due. Plain C (C89 declarations).
 */
#ifndef VELMORA_SANDBOX_C_H
#define VELMORA_SANDBOX_C_H

#include <stddef.h>

/* Where the sandbox wrapper's jar and libVelmoraIAP are, in the installed SDK
 * (or this build tree): the package's Sandbox target defines them for the
 * game's code. */
#ifndef VELMORA_SANDBOX_STORE_JAR
#define VELMORA_SANDBOX_STORE_JAR ""
#endif
#ifndef VELMORA_SANDBOX_LIBRARY_DIR
#define VELMORA_SANDBOX_LIBRARY_DIR ""
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VelmoraSandboxVm VelmoraSandboxVm;

typedef struct VelmoraSandboxOptions {
    const char* storeJar;    /* the sandbox wrapper's jar */
    const char* libraryPath; /* the folder of libVelmoraIAP */
    const char* scenario;    /* a whole-run scenario; null is "default" */
    const char* script;      /* steps "request:outcome", comma-separated; null is none */
    int checkJni;            /* non-zero: -Xcheck:jni */
    /* A file through which the store remembers the owned purchases, the
     * completed payments and the purchase-id counter across processes; null
     * or empty: this process only. */
    const char* stateFile;
    int quietLog; /* non-zero: the library's log lines no longer go to stderr */
    /* vmOptionCount further -D or -X options, e.g.
     * "-Dvelmora.sandbox.answerDelayMs=5"; null when none. */
    const char* const* vmOptions;
    size_t vmOptionCount;
} VelmoraSandboxOptions;

/* The defaults: the installed SDK's jar and library, the default scenario,
 * no script, no -Xcheck:jni, no state file, the log on stderr, no further VM
 * options. */
#define VELMORA_SANDBOX_DEFAULT_OPTIONS \
    { VELMORA_SANDBOX_STORE_JAR, VELMORA_SANDBOX_LIBRARY_DIR, 0, 0, 0, 0, 0, 0, 0 }

/* Creates the VM on the calling thread, as the C++ SandboxVm::start does.
 * Null when anything fails, with the reason, NUL-terminated and cut to fit,
 * in `error` (which may be null when errorSize is 0). */
VelmoraSandboxVm* VelmoraSandbox_start(const VelmoraSandboxOptions* options, char* error,
                                       size_t errorSize);

/* Appends outcomes for the coming requests (VelmoraSandbox.h's script());
 * 1, or 0 with the reason in `error` and the script unchanged. */
int VelmoraSandbox_script(VelmoraSandboxVm* store, const char* steps, char* error,
                          size_t errorSize);

/* Destroys the VM after the store has delivered every answer still due.
 * Null is ignored. */
void VelmoraSandbox_destroy(VelmoraSandboxVm* store);

#ifdef __cplusplus
}
#endif

#endif /* VELMORA_SANDBOX_C_H */
