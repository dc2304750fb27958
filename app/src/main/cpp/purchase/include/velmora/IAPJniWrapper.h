#pragma once

#include <jni.h>

#include <string>

#include "AnswerSink.h"
#include "IAPListener.h"
#include "ListenerSlot.h"
#include "VelmoraIAPExport.h"

namespace velmora {

template <typename T>
class NeverDestroyed;

// The one process-wide bridge between the game and the store's Java wrapper
// class. It holds the listener slot, turns the store's answers into records
// for the listener, and turns requests into calls of the wrapper's static
// methods.
//
// The instance is created on the first getInstance() call, also under a race
// between threads, and is never destroyed. Requests run on the calling game
// thread, answers on the Java thread that delivers them; any thread may set
// or remove the listener at any time (see ListenerSlot).
class VELMORA_IAP_API IAPJniWrapper {
  public:
    static IAPJniWrapper* getInstance();

    // Called from JNI_OnLoad, on the thread that runs the wrapper's
    // System.loadLibrary: remembers the wrapper's class loader, so that
    // requests find the wrapper from every thread, not only from Java ones.
    static void onLibraryLoaded(JNIEnv* env);

    // Non-owning; a null pointer empties the slot. Both return only when no
    // answer on another thread still uses the listener they replaced, so the
    // game may then destroy it; see ListenerSlot for calls from inside an
    // answer.
    void setListener(IAPListener* listener);
    void removeListener();
    // The four below take the library's own types and serve its own units
    // (the facade, the C interface, the entry points): not exported.
    //
    // removeListener, only while the slot holds `listener` (and, when `sink`
    // is not null, that sink), compared and removed in one step: a listener
    // another thread sets meanwhile stays. Returns whether it removed.
    VELMORA_IAP_HIDDEN bool removeListenerIf(const IAPListener* listener,
                                             const AnswerSink* sink = nullptr);
    IAPListener* getListener();
    // As setListener, with the sink that takes the listener's answers in
    // place of the parsing adapter (the C interface's callback table); a
    // null listener empties the slot. The slot keeps the sink alive while it
    // holds it and while an answer is in it.
    VELMORA_IAP_HIDDEN void setAnswerSink(IAPListener* listener,
                                          std::shared_ptr<const AnswerSink> sink);
    // The listener and its sink, read together.
    VELMORA_IAP_HIDDEN std::shared_ptr<const AnswerSink> getAnswerSink(IAPListener*& listener);

    // The one answer path, called by the JNI entry points with the kind, the
    // integer, the first text and the JSON text of an answer. Dropped,
    // unparsed, while no listener is set; otherwise handed once to the sink
    // set with the listener: for a C++ listener exactly one listener call,
    // whatever the JSON.
    VELMORA_IAP_HIDDEN void onAnswer(AnswerKind kind, int code, const std::string& text,
                                     const std::string& json);
    // onAnswer for each kind.
    void onGetProducts(int code, const std::string& text, const std::string& json);
    void onGetOwnedProducts(int code, const std::string& text, const std::string& json);
    void onPayment(int code, const std::string& text, const std::string& json);
    void onConsumePurchasedItems(int code, const std::string& text, const std::string& json);

    // Requests: each calls the wrapper's static method of the same name and
    // returns when it has returned. A missing class or method and a Java
    // exception are described to the system log by the JNI layer; without a
    // VM the request does nothing. No failure is reported. A Java exception
    // pending on the calling thread is the game's: no JNI call runs under it,
    // and it is pending again, the same object, when the request returns.
    void setOperationMode(int mode);
    void getProductDetails(const std::string& itemIds);
    void getOwnedList(const std::string& productType);
    void startPayment(const std::string& itemId, const std::string& passThroughParam,
                      bool showSuccessDialog);
    void consumePurchasedItems(const std::string& purchaseIds);

  private:
    friend class NeverDestroyed<IAPJniWrapper>;
    VELMORA_IAP_HIDDEN IAPJniWrapper();
    VELMORA_IAP_HIDDEN ~IAPJniWrapper();
    IAPJniWrapper(const IAPJniWrapper&) = delete;
    IAPJniWrapper& operator=(const IAPJniWrapper&) = delete;

    ListenerSlot listenerSlot;
};

}  // namespace velmora
