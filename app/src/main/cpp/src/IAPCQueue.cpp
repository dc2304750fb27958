// The C interface's queued mode (IAPCInterface.h), built on its public
// functions alone: a queue is registered as an ordinary callback table whose
// context is the queue, and AnswerQueue keeps the answers for the game's
// table. No exception leaves these functions.

#include <android/log.h>

#include <new>
#include <string>

#include "AnswerQueue.h"
#include "IAPCInterface.h"

namespace {

const char* const logTag = "VelmoraIAP_Native";

// The game's table as AnswerQueue's listener: one operation per answer kind,
// the JSON text standing in for the records.
class GameTable {
  public:
    explicit GameTable(const VelmoraIAPCallbacks& callbacks) : table(callbacks) {}

    void onGetProducts(int code, const std::string& text, const std::string& json) {
        call(table.onGetProducts, code, text, json);
    }
    void onGetOwnedProducts(int code, const std::string& text, const std::string& json) {
        call(table.onGetOwnedProducts, code, text, json);
    }
    void onPayment(int code, const std::string& text, const std::string& json) {
        call(table.onPayment, code, text, json);
    }
    void onConsumePurchasedItems(int code, const std::string& text, const std::string& json) {
        call(table.onConsumePurchasedItems, code, text, json);
    }

    const VelmoraIAPCallbacks table;

  private:
    void call(VelmoraIAPAnswerCallback callback, int code, const std::string& text,
              const std::string& json) const {
        callback(table.context, code, text.c_str(), text.size(), json.c_str(), json.size());
    }
};

using Operation = void (GameTable::*)(int, const std::string&, const std::string&);

}  // namespace

struct VelmoraIAPQueue {
    explicit VelmoraIAPQueue(const VelmoraIAPCallbacks& callbacks)
        : game(callbacks), answers(game) {}

    GameTable game;
    velmora::AnswerQueue<GameTable> answers;
};

namespace {

// Runs on the Java thread: a copy of the answer, and back to Java. A kind the
// game has no callback for is dropped here, as in direct mode.
void keep(void* context, Operation operation, VelmoraIAPAnswerCallback gameCallback, int code,
          const char* text, size_t textSize, const char* json, size_t jsonSize) {
    if (gameCallback == nullptr) {
        return;
    }
    VelmoraIAPQueue* const queue = static_cast<VelmoraIAPQueue*>(context);
    try {
        queue->answers.keep(operation, code, std::string(text, textSize),
                            std::string(json, jsonSize));
    } catch (...) {
        // Out of memory copying the texts: dropped, as AnswerQueue drops its own copies.
    }
}

void keepProducts(void* context, int code, const char* text, size_t textSize, const char* json,
                  size_t jsonSize) {
    keep(context, &GameTable::onGetProducts,
         static_cast<VelmoraIAPQueue*>(context)->game.table.onGetProducts, code, text, textSize,
         json, jsonSize);
}

void keepOwnedProducts(void* context, int code, const char* text, size_t textSize, const char* json,
                       size_t jsonSize) {
    keep(context, &GameTable::onGetOwnedProducts,
         static_cast<VelmoraIAPQueue*>(context)->game.table.onGetOwnedProducts, code, text,
         textSize, json, jsonSize);
}

void keepPayment(void* context, int code, const char* text, size_t textSize, const char* json,
                 size_t jsonSize) {
    keep(context, &GameTable::onPayment,
         static_cast<VelmoraIAPQueue*>(context)->game.table.onPayment, code, text, textSize, json,
         jsonSize);
}

void keepConsumption(void* context, int code, const char* text, size_t textSize, const char* json,
                     size_t jsonSize) {
    keep(context, &GameTable::onConsumePurchasedItems,
         static_cast<VelmoraIAPQueue*>(context)->game.table.onConsumePurchasedItems, code, text,
         textSize, json, jsonSize);
}

VelmoraIAPCallbacks slotTable(VelmoraIAPQueue* queue) {
    VelmoraIAPCallbacks table;
    table.version = VELMORA_IAP_C_VERSION;
    table.context = queue;
    table.onGetProducts = keepProducts;
    table.onGetOwnedProducts = keepOwnedProducts;
    table.onPayment = keepPayment;
    table.onConsumePurchasedItems = keepConsumption;
    return table;
}

bool isRegistered(const VelmoraIAPQueue* queue) {
    VelmoraIAPCallbacks registered;
    return VelmoraIAP_getCallbacks(&registered) != 0 && registered.context == queue &&
           registered.onPayment == keepPayment;
}

void leaveSlot(const VelmoraIAPQueue* queue) {
    if (isRegistered(queue)) {
        VelmoraIAP_removeCallbacks();
    }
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
