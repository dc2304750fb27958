#include "support/jni_reference_counter.h"

#include <jvmti.h>

#include <atomic>

namespace velmora_test {
namespace {

struct Tally {
    jlong threadTag;
    long threadLocals;
    long locals;
    long globals;
};

// Called for every root and, were it asked to, for every reference beyond:
// returning 0 visits nothing beyond the roots, which keeps a walk short.
jint JNICALL countRoot(jvmtiHeapReferenceKind kind, const jvmtiHeapReferenceInfo* info,
                       jlong /*classTag*/, jlong /*referrerClassTag*/, jlong /*size*/,
                       jlong* /*tag*/, jlong* /*referrerTag*/, jint /*length*/, void* userData) {
    Tally& tally = *static_cast<Tally*>(userData);
    if (kind == JVMTI_HEAP_REFERENCE_JNI_LOCAL) {
        ++tally.locals;
        if (info != nullptr && info->jni_local.thread_tag == tally.threadTag) {
            ++tally.threadLocals;
        }
    } else if (kind == JVMTI_HEAP_REFERENCE_JNI_GLOBAL) {
        ++tally.globals;
    }
    return 0;
}

std::string describe(const char* step, jvmtiError error) {
    return std::string(step) + " failed with JVMTI error " + std::to_string(error);
}

struct Tool {
    jvmtiEnv* env = nullptr;
    std::string error;
};

Tool makeTool(JavaVM* vm) {
    Tool tool;
    void* env = nullptr;
    if (vm == nullptr || vm->GetEnv(&env, JVMTI_VERSION_1_2) != JNI_OK || env == nullptr) {
        tool.error = "the VM offers no JVMTI 1.2 environment";
        return tool;
    }
    tool.env = static_cast<jvmtiEnv*>(env);
    jvmtiCapabilities capabilities = {};
    capabilities.can_tag_objects = 1;
    const jvmtiError added = tool.env->AddCapabilities(&capabilities);
    if (added != JVMTI_ERROR_NONE) {
        tool.error = describe("AddCapabilities(can_tag_objects)", added);
    }
    return tool;
}

}  // namespace

JniReferenceCounts countJniReferences(JavaVM* vm) {
    static const Tool tool = makeTool(vm);
    JniReferenceCounts counts;
    if (!tool.error.empty()) {
        counts.error = tool.error;
        return counts;
    }
    // The calling thread's object carries a tag of this walk alone, by which
    // its local references are told from other threads' ones.
    static std::atomic<jlong> lastTag{0};
    Tally tally = {++lastTag, 0, 0, 0};
    jthread self = nullptr;
    jvmtiError error = tool.env->GetCurrentThread(&self);
    if (error != JVMTI_ERROR_NONE) {
        counts.error = describe("GetCurrentThread", error);
        return counts;
    }
    error = tool.env->SetTag(self, tally.threadTag);
    // GetCurrentThread made a local reference, which must not be counted.
    JNIEnv* jni = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&jni), JNI_VERSION_1_8) == JNI_OK) {
        jni->DeleteLocalRef(self);
    }
    if (error != JVMTI_ERROR_NONE) {
        counts.error = describe("SetTag", error);
        return counts;
    }
    jvmtiHeapCallbacks callbacks = {};
    callbacks.heap_reference_callback = &countRoot;
    error = tool.env->FollowReferences(0, nullptr, nullptr, &callbacks, &tally);
    if (error != JVMTI_ERROR_NONE) {
        counts.error = describe("FollowReferences", error);
        return counts;
    }
    counts.threadLocals = tally.threadLocals;
    counts.locals = tally.locals;
    counts.globals = tally.globals;
    return counts;
}

}  // namespace velmora_test
