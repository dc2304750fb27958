// The C form of the sandbox helper (VelmoraSandboxC.h) over the C++ one. No
// exception leaves these functions.

#include "VelmoraSandboxC.h"

#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "VelmoraSandbox.h"

struct VelmoraSandboxVm {
    std::unique_ptr<velmora::sandbox::SandboxVm> store;
};

namespace {

void report(const std::string& reason, char* error, size_t errorSize) {
    if (error == nullptr || errorSize == 0) {
        return;
    }
    const size_t size = reason.size() < errorSize - 1 ? reason.size() : errorSize - 1;
    std::memcpy(error, reason.data(), size);
    error[size] = '\0';
}

std::string text(const char* utf8) {
    return utf8 == nullptr ? std::string() : std::string(utf8);
}

}  // namespace

extern "C" {

VelmoraSandboxVm* VelmoraSandbox_start(const VelmoraSandboxOptions* options, char* error,
                                       size_t errorSize) {
    try {
        velmora::sandbox::SandboxVm::Options cxx;
        if (options != nullptr) {
            cxx.storeJar = text(options->storeJar);
            cxx.libraryPath = text(options->libraryPath);
            if (options->scenario != nullptr) {
                cxx.scenario = options->scenario;
            }
            cxx.script = text(options->script);
            cxx.checkJni = options->checkJni != 0;
            cxx.stateFile = text(options->stateFile);
            cxx.quietLog = options->quietLog != 0;
            for (size_t i = 0; options->vmOptions != nullptr && i < options->vmOptionCount; ++i) {
                if (options->vmOptions[i] != nullptr) {
                    cxx.vmOptions.push_back(options->vmOptions[i]);
                }
            }
        }
        std::unique_ptr<VelmoraSandboxVm> handle(new VelmoraSandboxVm);
        std::string reason;
        handle->store = velmora::sandbox::SandboxVm::start(cxx, reason);
        if (!handle->store) {
            report(reason, error, errorSize);
            return nullptr;
        }
        report("", error, errorSize);
        return handle.release();
    } catch (const std::bad_alloc&) {
        report("out of memory", error, errorSize);
        return nullptr;
    }
}

int VelmoraSandbox_script(VelmoraSandboxVm* store, const char* steps, char* error,
                          size_t errorSize) {
    if (store == nullptr) {
        report("no sandbox store", error, errorSize);
        return 0;
    }
    try {
        std::string reason;
        if (!store->store->script(text(steps), reason)) {
            report(reason, error, errorSize);
            return 0;
        }
        report("", error, errorSize);
        return 1;
    } catch (const std::bad_alloc&) {
        report("out of memory", error, errorSize);
        return 0;
    }
}

void VelmoraSandbox_destroy(VelmoraSandboxVm* store) {
    delete store;
}

}  // extern "C"
