#pragma once

// The queue's tests number their answers: answer `code` is of the kind
// code % 4, in the order of the recording listener's slots (products, owned
// products, payment, consumption).

#include "support/recording_listener.h"

namespace velmora_test {

using Kind = RecordingListener::Slot;

inline Kind kindOf(int code) {
    return static_cast<Kind>(code % 4 + 1);
}

}  // namespace velmora_test
