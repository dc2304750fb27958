// Requests and answers through a real Java VM (OpenJDK, embedded here through
// the invocation API), each against raw JNI doing the least that the same
// traffic needs. The VM loads libVelmoraIAP itself, as the store does, when
// the benchmarks' wrapper class is first used; as on Android, the classes
// are in an application class loader, not on the system class path.
//
//   jni/request/library   IAP::getProductDetails from a native thread
//   jni/request/raw       cached class and method, NewStringUTF, the call,
//                         ExceptionCheck, DeleteLocalRef
//   jni/request/lookups   raw JNI doing the lookups that the library makes
//                         anew for every request (class through the app
//                         class loader, global reference, method; for the
//                         text the String class, a byte array and the
//                         String(byte[]) constructor), so the library's cost
//                         beyond them shows against it
//   jni/answer/library    Java calls nativeOnGetProducts with a 10-product
//                         answer; the library parses and builds the records
//   jni/answer/raw        Java calls a native method that takes the strings'
//                         bytes and builds the same records with json98
//
// Answers are timed a batch at a time (one JNI call into a Java loop);
// calls_per_iteration says how many entry-point calls one iteration holds.

#include <benchmark/benchmark.h>
#include <jni.h>

#include <cstdio>
#include <string>
#include <vector>

#include "IAP.h"
#include "IAPListener.h"
#include "IAPRecords.h"
#include "json98.h"
#include "answer_generator.h"

#ifndef VELMORA_BENCH_CLASS_PATH
#error "VELMORA_BENCH_CLASS_PATH must name the benchmark's jar"
#endif
#ifndef VELMORA_BENCH_LIBRARY_PATH
#error "VELMORA_BENCH_LIBRARY_PATH must name the directory of libVelmoraIAP"
#endif

namespace {

const int answersPerIteration = 100;
const char* const itemIds = "com.velmora.game.item_000001,com.velmora.game.item_000002";

JavaVM* vm = nullptr;
JNIEnv* mainEnv = nullptr;
jclass driverClass = nullptr;
jclass wrapperClass = nullptr;

class CountingListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&,
                       const std::vector<velmora::ProductVo>& products) override {
        benchmark::DoNotOptimize(products.data());
        ++calls;
        items += products.size();
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {}
    void onPayment(int, const std::string&, const velmora::PurchaseVo&) override {}
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}

    long calls = 0;
    long items = 0;
};

CountingListener listener;

// The raw baseline's answer: the strings' bytes copied out, then the same
// parse and records as the bridge, handed to the same listener.
void JNICALL rawOnGetProducts(JNIEnv* env, jclass, jint code, jstring text, jstring json) {
    const char* textChars = env->GetStringUTFChars(text, nullptr);
    const char* jsonChars = env->GetStringUTFChars(json, nullptr);
    const std::string first(textChars);
    const std::string answerText(jsonChars);
    env->ReleaseStringUTFChars(text, textChars);
    env->ReleaseStringUTFChars(json, jsonChars);
    const json98::Json answer = json98::Json::parse(answerText);
    std::vector<velmora::ProductVo> products;
    for (const json98::Json& item : answer.array_items()) {
        const velmora::ProductVo record(item);
        products.push_back(record);
    }
    listener.onGetProducts(code, first, products);
}

// Whether a Java exception is pending; it is described and cleared.
bool javaFailed() {
    if (!mainEnv->ExceptionCheck()) {
        return false;
    }
    mainEnv->ExceptionDescribe();
    mainEnv->ExceptionClear();
    return true;
}

// As on Android, the benchmark's classes are in an application class loader,
// not on the system class path: new URLClassLoader(new URL[] {jar URL},
// system class loader). Its local references are the main thread's for good.
jobject createAppClassLoader() {
    jclass fileClass = mainEnv->FindClass("java/io/File");
    jclass uriClass = mainEnv->FindClass("java/net/URI");
    jclass urlClass = mainEnv->FindClass("java/net/URL");
    jclass loaderClass = mainEnv->FindClass("java/lang/ClassLoader");
    jclass urlLoaderClass = mainEnv->FindClass("java/net/URLClassLoader");
    if (javaFailed()) {
        return nullptr;
    }
    jobject file = mainEnv->NewObject(
        fileClass, mainEnv->GetMethodID(fileClass, "<init>", "(Ljava/lang/String;)V"),
        mainEnv->NewStringUTF(VELMORA_BENCH_CLASS_PATH));
    jobject uri = mainEnv->CallObjectMethod(
        file, mainEnv->GetMethodID(fileClass, "toURI", "()Ljava/net/URI;"));
    jobject url =
        mainEnv->CallObjectMethod(uri, mainEnv->GetMethodID(uriClass, "toURL", "()Ljava/net/URL;"));
    jobjectArray urls = mainEnv->NewObjectArray(1, urlClass, url);
    jobject parent = mainEnv->CallStaticObjectMethod(
        loaderClass, mainEnv->GetStaticMethodID(loaderClass, "getSystemClassLoader",
                                                "()Ljava/lang/ClassLoader;"));
    jobject loader = mainEnv->NewObject(
        urlLoaderClass,
        mainEnv->GetMethodID(urlLoaderClass, "<init>", "([Ljava/net/URL;Ljava/lang/ClassLoader;)V"),
        urls, parent);
    return javaFailed() ? nullptr : mainEnv->NewGlobalRef(loader);
}

jclass classClass = nullptr;
jmethodID forName = nullptr;
jobject appLoader = nullptr;

// Class.forName(name, true, loader): how the library finds a class from any
// thread once JNI_OnLoad has remembered the wrapper's class loader. A local
// reference.
jclass findThroughLoader(const char* binaryName, jobject loader) {
    jstring name = mainEnv->NewStringUTF(binaryName);
    jclass found = static_cast<jclass>(
        mainEnv->CallStaticObjectMethod(classClass, forName, name, JNI_TRUE, loader));
    mainEnv->DeleteLocalRef(name);
    return found;
}

bool startVm() {
    std::string libraryPath = std::string("-Djava.library.path=") + VELMORA_BENCH_LIBRARY_PATH;
    JavaVMOption options[2];
    options[0].optionString = &libraryPath[0];
    options[1].optionString = const_cast<char*>("-Dfile.encoding=UTF-8");
    JavaVMInitArgs args;
    args.version = JNI_VERSION_1_8;
    args.nOptions = 2;
    args.options = options;
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&mainEnv), &args) != JNI_OK) {
        return false;
    }
    jclass localClassClass = mainEnv->FindClass("java/lang/Class");
    classClass = static_cast<jclass>(mainEnv->NewGlobalRef(localClassClass));
    forName = mainEnv->GetStaticMethodID(
        classClass, "forName", "(Ljava/lang/String;ZLjava/lang/ClassLoader;)Ljava/lang/Class;");
    appLoader = createAppClassLoader();
    if (appLoader == nullptr || forName == nullptr) {
        return false;
    }
    jclass driver = findThroughLoader("com.velmora.android.sdk.iap.lib.BenchDriver", appLoader);
    // Initialising the wrapper loads the library, whose JNI_OnLoad hands the
    // VM to the library's JNI layer and remembers the app class loader.
    jclass wrapper =
        findThroughLoader("com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper", appLoader);
    if (javaFailed() || driver == nullptr || wrapper == nullptr) {
        return false;
    }
    driverClass = static_cast<jclass>(mainEnv->NewGlobalRef(driver));
    wrapperClass = static_cast<jclass>(mainEnv->NewGlobalRef(wrapper));
    mainEnv->DeleteLocalRef(driver);
    mainEnv->DeleteLocalRef(wrapper);
    const jmethodID requests = mainEnv->GetStaticMethodID(driverClass, "requests", "()J");
    mainEnv->CallStaticLongMethod(driverClass, requests);
    JNINativeMethod raw = {const_cast<char*>("rawOnGetProducts"),
                           const_cast<char*>("(ILjava/lang/String;Ljava/lang/String;)V"),
                           reinterpret_cast<void*>(&rawOnGetProducts)};
    if (mainEnv->RegisterNatives(driverClass, &raw, 1) != JNI_OK || javaFailed()) {
        return false;
    }
    return true;
}

long javaRequestCount() {
    const jmethodID requests = mainEnv->GetStaticMethodID(driverClass, "requests", "()J");
    return static_cast<long>(mainEnv->CallStaticLongMethod(driverClass, requests));
}

void requestLibrary(benchmark::State& state) {
    const std::string ids = itemIds;
    const long before = javaRequestCount();
    for (auto _ : state) {
        velmora::IAP::getProductDetails(ids);
    }
    if (javaRequestCount() - before != static_cast<long>(state.iterations())) {
        state.SkipWithError("requests went missing");
    }
}

void requestRaw(benchmark::State& state) {
    const std::string ids = itemIds;
    const jmethodID method =
        mainEnv->GetStaticMethodID(wrapperClass, "getProductDetails", "(Ljava/lang/String;)V");
    const long before = javaRequestCount();
    for (auto _ : state) {
        jstring text = mainEnv->NewStringUTF(ids.c_str());
        mainEnv->CallStaticVoidMethod(wrapperClass, method, text);
        if (mainEnv->ExceptionCheck()) {
            mainEnv->ExceptionClear();
        }
        mainEnv->DeleteLocalRef(text);
    }
    if (javaRequestCount() - before != static_cast<long>(state.iterations())) {
        state.SkipWithError("requests went missing");
    }
}

// The lookups the library makes for every request, done directly.
void requestWithLookups(benchmark::State& state) {
    const std::string ids = itemIds;
    const long before = javaRequestCount();
    const jweak weakLoader = mainEnv->NewWeakGlobalRef(appLoader);
    for (auto _ : state) {
        // The library holds the loader weakly and looks each class up anew.
        jobject loader = mainEnv->NewLocalRef(weakLoader);
        jclass local =
            findThroughLoader("com.velmora.android.sdk.iap.lib.VelmoraIAPWrapper", loader);
        jclass wrapper = static_cast<jclass>(mainEnv->NewGlobalRef(local));
        mainEnv->DeleteLocalRef(local);
        const jmethodID method =
            mainEnv->GetStaticMethodID(wrapper, "getProductDetails", "(Ljava/lang/String;)V");
        jclass localString = findThroughLoader("java.lang.String", loader);
        jclass stringClass = static_cast<jclass>(mainEnv->NewGlobalRef(localString));
        mainEnv->DeleteLocalRef(localString);
        mainEnv->DeleteLocalRef(loader);
        jbyteArray bytes = mainEnv->NewByteArray(static_cast<jsize>(ids.size()));
        mainEnv->SetByteArrayRegion(bytes, 0, static_cast<jsize>(ids.size()),
                                    reinterpret_cast<const jbyte*>(ids.data()));
        const jmethodID constructor = mainEnv->GetMethodID(stringClass, "<init>", "([B)V");
        jobject text = mainEnv->NewObject(stringClass, constructor, bytes);
        mainEnv->DeleteLocalRef(bytes);
        mainEnv->CallStaticVoidMethod(wrapper, method, text);
        if (mainEnv->ExceptionCheck()) {
            mainEnv->ExceptionClear();
        }
        mainEnv->DeleteLocalRef(text);
        mainEnv->DeleteGlobalRef(stringClass);
        mainEnv->DeleteGlobalRef(wrapper);
    }
    mainEnv->DeleteWeakGlobalRef(weakLoader);
    if (javaRequestCount() - before != static_cast<long>(state.iterations())) {
        state.SkipWithError("requests went missing");
    }
}

void answers(benchmark::State& state, const char* driverMethod) {
    const std::string json = velmora_test::productListAnswer(10);
    const jmethodID deliver = mainEnv->GetStaticMethodID(
        driverClass, driverMethod, "(ILjava/lang/String;Ljava/lang/String;)V");
    jstring text = mainEnv->NewStringUTF("ok");
    jstring answer = mainEnv->NewStringUTF(json.c_str());
    const long before = listener.calls;
    for (auto _ : state) {
        mainEnv->CallStaticVoidMethod(driverClass, deliver, answersPerIteration, text, answer);
    }
    mainEnv->DeleteLocalRef(text);
    mainEnv->DeleteLocalRef(answer);
    if (mainEnv->ExceptionCheck() ||
        listener.calls - before != state.iterations() * answersPerIteration) {
        mainEnv->ExceptionClear();
        state.SkipWithError("answers went missing");
    }
    state.counters["calls_per_iteration"] = answersPerIteration;
    state.SetItemsProcessed(state.iterations() * answersPerIteration);
}

}  // namespace

int main(int argc, char** argv) {
    if (!startVm()) {
        std::fprintf(stderr, "could not start the Java VM with the benchmark classes\n");
        return 1;
    }
    velmora::IAP::setListener(&listener);

    benchmark::RegisterBenchmark("jni/request/library", requestLibrary);
    benchmark::RegisterBenchmark("jni/request/raw", requestRaw);
    benchmark::RegisterBenchmark("jni/request/lookups", requestWithLookups);
    benchmark::RegisterBenchmark(
        "jni/answer/library", [](benchmark::State& state) { answers(state, "deliverProducts"); });
    benchmark::RegisterBenchmark("jni/answer/raw",
                                 [](benchmark::State& state) { answers(state, "deliverRaw"); });

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The VM stays up until exit: the library is never unloaded.
    return 0;
}
