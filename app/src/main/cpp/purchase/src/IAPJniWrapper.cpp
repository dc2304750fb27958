#include "IAPJniWrapper.h"

#include <vector>

#include "IAPAnswerRecords.h"
#include "IAPRecords.h"
#include "NeverDestroyed.h"
#include "ThreadKept.h"
#include "WrapperContract.h"
#include "jnicpp11.h"

namespace velmora {

namespace {

// A request holds at most its class, two texts and what making one text
// takes at once; the rest is headroom.
const jint requestLocalCapacity = 16;

// Builds a list answer's records and calls the listener's operation.
template <typename Record>
void deliverList(IAPListener* target,
                 void (IAPListener::*operation)(int, const std::string&,
                                                const std::vector<Record>&),
                 int code, const std::string& text, const std::string& json) {
    // The list's storage is the thread's, kept for its next answer.
    ThreadKept<std::vector<Record>> kept;
    std::vector<Record>& records = kept.get();
    if (!recordsInOnePass(json, records)) {
        records = recordsFromTree<Record>(json);
    }
    (target->*operation)(code, text, records);
}

// The sink behind which every C++ listener sits: it parses each answer into
// the records of its kind.
class ParsingAdapter final : public AnswerSink {
  public:
    void deliver(IAPListener* target, AnswerKind kind, int code, const std::string& text,
                 const std::string& json) const override {
        switch (kind) {
            case AnswerKind::products:
                deliverList(target, &IAPListener::onGetProducts, code, text, json);
                return;
            case AnswerKind::ownedProducts:
                deliverList(target, &IAPListener::onGetOwnedProducts, code, text, json);
                return;
            case AnswerKind::payment: {
                // The record's texts keep the thread's storage for its next
                // payment.
                ThreadKept<PurchaseVo> kept;
                PurchaseVo& purchase = kept.get();
                readPurchaseInto(json, purchase);
                target->onPayment(code, text, purchase);
                return;
            }
            case AnswerKind::consumption:
                deliverList(target, &IAPListener::onConsumePurchasedItems, code, text, json);
                return;
        }
    }
};

// Stateless, so one constant serves every listener, on every thread; held
// by the slot without a count, as nothing ever frees it.
const ParsingAdapter parsingAdapter;
const std::shared_ptr<const AnswerSink> parsingSink(std::shared_ptr<const AnswerSink>(),
                                                    &parsingAdapter);

// The arguments take the request's own parameter types, not deduced ones.
template <typename T>
struct Exactly {
    using type = T;
};

// Looks the wrapper class and the method up anew on every request: nothing
// is cached between requests. A class that cannot be found (or no VM yet)
// ends the request at once; its lookup has already described and cleared the
// Java error, which a second lookup would only describe again. An exception
// the game left pending on its thread is set aside for the request and is
// pending again, the same object, when it returns.
template <typename... Params>
void callWrapper(const wrapper::Request<Params...>& request,
                 const typename Exactly<Params>::type&... args) {
    // Counted until it returns, so that the VM's destruction waits for it;
    // while the VM is being destroyed, nothing is done.
    const jnicpp11::Jni::Call call;
    if (!call) {
        return;
    }
    const jnicpp11::PendingExceptionGuard gamesException;
    // The game's native method may have used its frame's capacity already.
    const jnicpp11::LocalFrame frame(jnicpp11::Jni::getEnv(), requestLocalCapacity);
    if (!frame) {
        return;
    }
    const jnicpp11::JavaClass wrapperClass = jnicpp11::JavaClass::getClass(wrapper::classPath.text);
    if (wrapperClass) {
        wrapperClass.staticCallVoid(request.name, args...);
    }
}

}  // namespace

void IAPJniWrapper::onLibraryLoaded(JNIEnv* env) {
    jnicpp11::AppClassLoader::rememberLoaderOf(env, wrapper::classPath.text);
}

IAPJniWrapper::IAPJniWrapper() {}

IAPJniWrapper::~IAPJniWrapper() {}

IAPJniWrapper* IAPJniWrapper::getInstance() {
    static const NeverDestroyed<IAPJniWrapper> instance;
    return &instance.get();
}

void IAPJniWrapper::setListener(IAPListener* newListener) {
    listenerSlot.set(newListener, parsingSink);
}

void IAPJniWrapper::setAnswerSink(IAPListener* newListener,
                                  std::shared_ptr<const AnswerSink> sink) {
    listenerSlot.set(newListener, std::move(sink));
}

std::shared_ptr<const AnswerSink> IAPJniWrapper::getAnswerSink(IAPListener*& listener) {
    return listenerSlot.get(listener);
}

void IAPJniWrapper::removeListener() {
    listenerSlot.set(nullptr);
}

bool IAPJniWrapper::removeListenerIf(const IAPListener* listener, const AnswerSink* sink) {
    return listenerSlot.removeIf(listener, sink);
}

IAPListener* IAPJniWrapper::getListener() {
    return listenerSlot.get();
}

void IAPJniWrapper::onAnswer(AnswerKind kind, int code, const std::string& text,
                             const std::string& json) {
    const ListenerSlot::Delivery delivery(listenerSlot);
    if (delivery.listener() != nullptr && delivery.sink() != nullptr) {
        delivery.sink()->deliver(delivery.listener(), kind, code, text, json);
    }
}

void IAPJniWrapper::onGetProducts(int code, const std::string& text, const std::string& json) {
    onAnswer(AnswerKind::products, code, text, json);
}

void IAPJniWrapper::onGetOwnedProducts(int code, const std::string& text, const std::string& json) {
    onAnswer(AnswerKind::ownedProducts, code, text, json);
}

void IAPJniWrapper::onPayment(int code, const std::string& text, const std::string& json) {
    onAnswer(AnswerKind::payment, code, text, json);
}

void IAPJniWrapper::onConsumePurchasedItems(int code, const std::string& text,
                                            const std::string& json) {
    onAnswer(AnswerKind::consumption, code, text, json);
}

void IAPJniWrapper::setOperationMode(int mode) {
    callWrapper(wrapper::setOperationMode, mode);
}

void IAPJniWrapper::getProductDetails(const std::string& itemIds) {
    callWrapper(wrapper::getProductDetails, itemIds);
}

void IAPJniWrapper::getOwnedList(const std::string& productType) {
    callWrapper(wrapper::getOwnedList, productType);
}

void IAPJniWrapper::startPayment(const std::string& itemId, const std::string& passThroughParam,
                                 bool showSuccessDialog) {
    callWrapper(wrapper::startPayment, itemId, passThroughParam, showSuccessDialog);
}

void IAPJniWrapper::consumePurchasedItems(const std::string& purchaseIds) {
    callWrapper(wrapper::consumePurchasedItems, purchaseIds);
}

}  // namespace velmora
