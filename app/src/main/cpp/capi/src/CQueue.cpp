// The C interface's queued mode (IAPCInterface.h), built on its public
// functions alone: a queue is registered as an ordinary callback table whose
// context is the queue, and AnswerQueue keeps the answers for the game's
// table. No exception leaves these functions.

#include <android/log.h>

#include <new>
#include <string>

#include "IAPCInterface.h"
#include "QueuedListener.h"

namespace {

const char* const logTag = "VelmoraIAP_Native";

// The game's table as AnswerQueue's listener: one operation per callback of
// the table, the JSON text standing in for the records.
class GameTable {
  public:
    explicit GameTable(const VelmoraIAPCallbacks& callbacks) : table(callbacks) {}

    template <VelmoraIAPAnswerCallback VelmoraIAPCallbacks::*Callback>
    void deliver(int code, const std::string& text, const std::string& json) {
        (table.*Callback)(table.context, code, text.c_str(), text.size(), json.c_str(),
                          json.size());
    }

    const VelmoraIAPCallbacks table;
};

}  // namespace

struct VelmoraIAPQueue {
    explicit VelmoraIAPQueue(const VelmoraIAPCallbacks& callbacks)
        : game(callbacks), answers(game) {}

    GameTable game;
    velmora::AnswerQueue<GameTable> answers;
};

namespace {

// The slot's callback for one kind, on the Java thread: a copy of the answer,
// and back to Java. A kind the game has no callback for is dropped here, as
// in direct mode.
template <VelmoraIAPAnswerCallback VelmoraIAPCallbacks::*Callback>
void keep(void* context, int code, const char* text, size_t textSize, const char* json,
          size_t jsonSize) {
    VelmoraIAPQueue* const queue = static_cast<VelmoraIAPQueue*>(context);
    if (queue->game.table.*Callback == nullptr) {
        return;
    }
    try {
        queue->answers.keep(&GameTable::deliver<Callback>, code, std::string(text, textSize),
                            std::string(json, jsonSize));
    } catch (...) {
        // Out of memory copying the texts: dropped, as AnswerQueue drops its own copies.
    }
}

VelmoraIAPCallbacks slotTable(VelmoraIAPQueue* queue) {
    VelmoraIAPCallbacks table;
    table.version = VELMORA_IAP_C_VERSION;
    table.context = queue;
    table.onGetProducts = keep<&VelmoraIAPCallbacks::onGetProducts>;
    table.onGetOwnedProducts = keep<&VelmoraIAPCallbacks::onGetOwnedProducts>;
    table.onPayment = keep<&VelmoraIAPCallbacks::onPayment>;
    table.onConsumePurchasedItems = keep<&VelmoraIAPCallbacks::onConsumePurchasedItems>;
    return table;
}

// Compared and removed in one step: a table another thread sets meanwhile
// stays in the slot.
void leaveSlot(const VelmoraIAPQueue* queue) {
    VelmoraIAP_removeCallbacksOf(queue);
}

size_t dispatch(VelmoraIAPQueue* queue) {
    try {
        return queue->answers.dispatch();
    } catch (...) {
        // A C++ callback of a plug-in threw: the answers after it stay queued.
        __android_log_print(ANDROID_LOG_ERROR, logTag,
                            "A queued C callback threw; the answers after it stay queued");
        return 0;
    }
}

}  // namespace

extern "C" {

VelmoraIAPQueue* VelmoraIAP_createQueue(const VelmoraIAPCallbacks* callbacks) {
    if (callbacks == nullptr || callbacks->version < 1 ||
        callbacks->version > VELMORA_IAP_C_VERSION) {
        return nullptr;
    }
    return new (std::nothrow) VelmoraIAPQueue(*callbacks);
}

int VelmoraIAP_setQueue(VelmoraIAPQueue* queue) {
    if (queue == nullptr) {
        return 0;
    }
    const VelmoraIAPCallbacks table = slotTable(queue);
    return VelmoraIAP_setCallbacks(&table);
}

size_t VelmoraIAP_dispatchQueue(VelmoraIAPQueue* queue) {
    return queue == nullptr ? 0 : dispatch(queue);
}

size_t VelmoraIAP_dispatchLastQueue(VelmoraIAPQueue* queue) {
    if (queue == nullptr) {
        return 0;
    }
    leaveSlot(queue);
    return dispatch(queue);
}

size_t VelmoraIAP_getQueuePending(const VelmoraIAPQueue* queue) {
    return queue == nullptr ? 0 : queue->answers.pending();
}

void VelmoraIAP_destroyQueue(VelmoraIAPQueue* queue) {
    if (queue == nullptr) {
        return;
    }
    leaveSlot(queue);
    delete queue;
}

}  // extern "C"
