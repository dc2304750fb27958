// The store's Java wrapper class as the library uses it, written once: its
// class, the five static request methods with their native parameter types,
// and the four static native methods through which it delivers answers. The
// bridge's requests, the JNI entry points and the test that checks the
// wrapper's real forms against this are all made from it.
#pragma once

#include <cstddef>
#include <string>

#include "AnswerSink.h"

// The class's JNI name: its class path with '_' for each '/' (no part of the
// path has an underscore, which JNI would escape). The entry points' exported
// names are made from these tokens, the class path from their text.
#define VELMORA_WRAPPER_JNI_CLASS com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper

// X(method, kind) for each native answer method: static native void
// method(int code, String text, String json), delivering answers of
// velmora::AnswerKind::kind.
#define VELMORA_WRAPPER_ANSWERS(X)             \
    X(nativeOnGetProducts, products)           \
    X(nativeOnGetOwnedProducts, ownedProducts) \
    X(nativeOnPayment, payment)                \
    X(nativeOnConsumePurchasedItems, consumption)

// The exported name of the entry point of the wrapper's native `method`.
#define VELMORA_WRAPPER_ENTRY_NAME(method) \
    VELMORA_WRAPPER_ENTRY_NAME_(VELMORA_WRAPPER_JNI_CLASS, method)
#define VELMORA_WRAPPER_ENTRY_NAME_(cls, method) VELMORA_WRAPPER_ENTRY_NAME__(cls, method)
#define VELMORA_WRAPPER_ENTRY_NAME__(cls, method) Java_##cls##_##method

#define VELMORA_WRAPPER_TEXT_(tokens) #tokens
#define VELMORA_WRAPPER_TEXT(tokens) VELMORA_WRAPPER_TEXT_(tokens)

namespace velmora {
namespace wrapper {

// The class path ("com/velmora/..."), from the JNI name.
template <std::size_t N>
struct ClassPathText {
    char text[N];
};

template <std::size_t N>
constexpr ClassPathText<N> slashed(const char (&jniName)[N]) {
    ClassPathText<N> path{};
    for (std::size_t i = 0; i < N; ++i) {
        path.text[i] = jniName[i] == '_' ? '/' : jniName[i];
    }
    return path;
}

constexpr ClassPathText<sizeof(VELMORA_WRAPPER_TEXT(VELMORA_WRAPPER_JNI_CLASS))> classPath =
    slashed(VELMORA_WRAPPER_TEXT(VELMORA_WRAPPER_JNI_CLASS));

// A public static void request method whose Java parameters are the Java
// forms of Params (int, String, boolean), in order.
template <typename... Params>
struct Request {
    const char* name;
};

constexpr Request<int> setOperationMode{"setOperationMode"};
constexpr Request<std::string> getProductDetails{"getProductDetails"};
constexpr Request<std::string> getOwnedList{"getOwnedList"};
constexpr Request<std::string, std::string, bool> startPayment{"startPayment"};
constexpr Request<std::string> consumePurchasedItems{"consumePurchasedItems"};

// Calls visit(request) for each of the five, in the order above.
template <typename Visit>
void forEachRequest(Visit visit) {
    visit(setOperationMode);
    visit(getProductDetails);
    visit(getOwnedList);
    visit(startPayment);
    visit(consumePurchasedItems);
}

// A native answer method and the kind of answer it delivers; each has the
// native parameters (int, std::string, std::string).
struct Answer {
    const char* name;
    AnswerKind kind;
};

#define VELMORA_WRAPPER_ANSWER_ROW(method, kind) {#method, AnswerKind::kind},
constexpr Answer answers[] = {VELMORA_WRAPPER_ANSWERS(VELMORA_WRAPPER_ANSWER_ROW)};
#undef VELMORA_WRAPPER_ANSWER_ROW

}  // namespace wrapper
}  // namespace velmora
