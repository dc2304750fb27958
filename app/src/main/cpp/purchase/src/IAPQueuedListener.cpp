#include "IAPQueuedListener.h"

namespace velmora {

IAPQueuedListener::IAPQueuedListener(IAPListener& listener) : QueuedListener(listener) {}

// Out of the slot before the vtable or the queue changes under a Java thread.
IAPQueuedListener::~IAPQueuedListener() {
    leaveSlot();
}

}  // namespace velmora
