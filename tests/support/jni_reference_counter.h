// Live JNI references counted by the VM itself, through its tool interface
// (JVMTI): a walk of the heap's roots (FollowReferences) reports each JNI
// local reference, with the thread that holds it, and each JNI global
// reference. Weak global references are not roots and are not counted.
// Unlike -Xcheck:jni's warnings, which differ between JDK builds, the counts
// mean the same on every VM that implements JVMTI.
#pragma once

#include <jni.h>

#include <string>

namespace velmora_test {

struct JniReferenceCounts {
    long threadLocals = -1;  // JNI local references of the calling thread
    long locals = -1;        // JNI local references of all threads
    long globals = -1;       // JNI global references
    std::string error;       // why there are no counts; empty when there are

    bool ok() const { return error.empty(); }
};

// Counts now. The calling thread must be attached to vm; any thread may call
// it, also several at once (the VM serialises the walks). The first call
// gets a JVMTI environment of vm with the capability to tag objects.
JniReferenceCounts countJniReferences(JavaVM* vm);

}  // namespace velmora_test
