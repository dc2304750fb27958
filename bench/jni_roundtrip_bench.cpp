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
//   jni/answer/TEXT/ANSWER/TARGET
//                         Java calls an answer entry point in a loop (the
//                         driver's deliver). TEXT: latin1 (every character
//                         in Latin-1: a compact string in the VM) or wide
//                         (CJK in every name: UTF-16 in the VM).
//                         ANSWER: products1, products10, products1000,
//                         payment. TARGET:
//     library             the library's entry point, to the game's listener
//     simdjson            GetStringUTFChars, the bytes copied into the
//                         thread's padded buffer, simdjson On-Demand into
//                         the plain records, released, to a listener
//     rapidjson-sax       GetStringUTFChars, RapidJSON's kept SAX reader
//                         straight over the VM's bytes, released, to a
//                         listener
//     in-process          the library's records path called from C++ with
//                         the same text as UTF-8, no VM in between
//     crossing            an empty native method: the bare cost of Java
//                         calling native code with the two strings (the
//                         "raw" baseline)
//     utf-chars           GetStringUTFChars and its release, both strings:
//                         the bare transfer the peers pay
//     region              GetStringLength and GetStringRegion of both
//                         strings into a kept buffer: the bare transfer the
//                         library pays
//
// Answers are timed a batch at a time (one JNI call into a Java loop);
// ns_per_answer is the time of one answer, faults_per_answer the page
// faults (minor and major, getrusage of the thread) per answer.
//
// The peers hand the game the VM's modified UTF-8 as it is (a zero
// character or one beyond U+FFFF would reach the game as CESU-style bytes);
// the library makes it standard UTF-8 and must still win.

#include <benchmark/benchmark.h>
#include <jni.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "IAP.h"
#include "IAPJniWrapper.h"
#include "IAPListener.h"
#include "IAPRecords.h"
#include "answer_generator.h"
#include "peer_rapidjson.h"
#include "peer_simdjson.h"
#include "plain_records.h"

#ifndef VELMORA_BENCH_CLASS_PATH
#error "VELMORA_BENCH_CLASS_PATH must name the benchmark's jar"
#endif
#ifndef VELMORA_BENCH_LIBRARY_PATH
#error "VELMORA_BENCH_LIBRARY_PATH must name the directory of libVelmoraIAP"
#endif

namespace {

using velmora_bench::PlainProduct;
using velmora_bench::PlainPurchase;

const char* const itemIds = "com.velmora.game.item_000001,com.velmora.game.item_000002";

JavaVM* vm = nullptr;
JNIEnv* mainEnv = nullptr;
jclass driverClass = nullptr;
jclass wrapperClass = nullptr;

// The game's listener, for the library and the peers alike: it looks at the
// records and, while `keep` is set, keeps a copy for the check that every
// target built the same records.
class CountingListener : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string& text,
                       const std::vector<velmora::ProductVo>& products) override {
        benchmark::DoNotOptimize(products.data());
        benchmark::DoNotOptimize(text.data());
        ++calls;
        if (keep) {
            keptProducts = products;
        }
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {}
    void onPayment(int, const std::string& text, const velmora::PurchaseVo& purchase) override {
        benchmark::DoNotOptimize(purchase.mItemId.data());
        benchmark::DoNotOptimize(text.data());
        ++calls;
        if (keep) {
            keptPurchases.assign(1, purchase);
        }
    }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {}

    void peerProducts(const std::string& text, const std::vector<PlainProduct>& products) {
        benchmark::DoNotOptimize(products.data());
        benchmark::DoNotOptimize(text.data());
        ++calls;
        if (keep) {
            plainProducts = products;
        }
    }
    void peerPayment(const std::string& text, const PlainPurchase& purchase) {
        benchmark::DoNotOptimize(purchase.mItemId.data());
        benchmark::DoNotOptimize(text.data());
        ++calls;
        if (keep) {
            plainPurchases.assign(1, purchase);
        }
    }

    long calls = 0;
    bool keep = false;
    std::vector<velmora::ProductVo> keptProducts;
    std::vector<velmora::PurchaseVo> keptPurchases;
    std::vector<PlainProduct> plainProducts;
    std::vector<PlainPurchase> plainPurchases;
};

CountingListener listener;

// A string's bytes as GetStringUTFChars gives them, held until the scope
// ends.
class UtfChars {
  public:
    UtfChars(JNIEnv* jniEnv, jstring s)
        : env(jniEnv), string(s), chars(env->GetStringUTFChars(s, nullptr)) {}
    ~UtfChars() {
        if (chars != nullptr) {
            env->ReleaseStringUTFChars(string, chars);
        }
    }
    UtfChars(const UtfChars&) = delete;
    UtfChars& operator=(const UtfChars&) = delete;
    const char* get() const { return chars != nullptr ? chars : ""; }

  private:
    JNIEnv* env;
    jstring string;
    const char* chars;
};

std::string firstText(JNIEnv* env, jstring text) {
    const UtfChars chars(env, text);
    return std::string(chars.get());
}

// The peers release the VM's bytes as soon as the records are built.
void JNICALL simdjsonAnswer(JNIEnv* env, jclass, jint kind, jstring text, jstring json) {
    const std::string first = firstText(env, text);
    if (kind == 0) {
        std::vector<PlainProduct> products;
        {
            const UtfChars chars(env, json);
            products = velmora_bench::SimdjsonPath::list<PlainProduct>(chars.get(),
                                                                       std::strlen(chars.get()));
        }
        listener.peerProducts(first, products);
    } else {
        PlainPurchase purchase;
        {
            const UtfChars chars(env, json);
            purchase = velmora_bench::SimdjsonPath::one<PlainPurchase>(chars.get(),
                                                                       std::strlen(chars.get()));
        }
        listener.peerPayment(first, purchase);
    }
}

void JNICALL rapidSaxAnswer(JNIEnv* env, jclass, jint kind, jstring text, jstring json) {
    const std::string first = firstText(env, text);
    if (kind == 0) {
        std::vector<PlainProduct> products;
        {
            const UtfChars chars(env, json);
            products = velmora_bench::RapidSaxPath::list<PlainProduct>(chars.get());
        }
        listener.peerProducts(first, products);
    } else {
        PlainPurchase purchase;
        {
            const UtfChars chars(env, json);
            purchase = velmora_bench::RapidSaxPath::one<PlainPurchase>(chars.get());
        }
        listener.peerPayment(first, purchase);
    }
}

void JNICALL crossing(JNIEnv*, jclass, jint kind, jstring text, jstring json) {
    benchmark::DoNotOptimize(kind);
    benchmark::DoNotOptimize(text);
    benchmark::DoNotOptimize(json);
}

void JNICALL utfChars(JNIEnv* env, jclass, jint, jstring text, jstring json) {
    const UtfChars first(env, text);
    const UtfChars second(env, json);
    benchmark::DoNotOptimize(first.get());
    benchmark::DoNotOptimize(second.get());
}

void JNICALL region(JNIEnv* env, jclass, jint, jstring text, jstring json) {
    static thread_local std::vector<jchar> kept;
    for (jstring s : {text, json}) {
        const jsize length = env->GetStringLength(s);
        if (kept.size() < static_cast<std::size_t>(length)) {
            kept.resize(static_cast<std::size_t>(length));
        }
        env->GetStringRegion(s, 0, length, kept.data());
        benchmark::DoNotOptimize(kept.data());
    }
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
    const char* const signature = "(ILjava/lang/String;Ljava/lang/String;)V";
    JNINativeMethod natives[] = {
        {const_cast<char*>("simdjsonAnswer"), const_cast<char*>(signature),
         reinterpret_cast<void*>(&simdjsonAnswer)},
        {const_cast<char*>("rapidSaxAnswer"), const_cast<char*>(signature),
         reinterpret_cast<void*>(&rapidSaxAnswer)},
        {const_cast<char*>("crossing"), const_cast<char*>(signature),
         reinterpret_cast<void*>(&crossing)},
        {const_cast<char*>("utfChars"), const_cast<char*>(signature),
         reinterpret_cast<void*>(&utfChars)},
        {const_cast<char*>("region"), const_cast<char*>(signature),
         reinterpret_cast<void*>(&region)},
    };
    if (mainEnv->RegisterNatives(driverClass, natives, 5) != JNI_OK || javaFailed()) {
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

// UTF-16 of standard UTF-8, four-byte forms as pairs.
std::u16string utf16Of(const std::string& utf8) {
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        const int extra = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        std::uint32_t c = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += 1 + extra;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string utf8Of(const std::u16string& units) {
    std::string out;
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size()) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// The answer with every character beyond Latin-1 replaced by one inside it
// (the VM then stores it compact, one byte a character).
std::string latin1Form(const std::string& utf8) {
    std::u16string units = utf16Of(utf8);
    for (char16_t& unit : units) {
        if (unit > 0xFF) {
            unit = u'\u00e9';
        }
    }
    return utf8Of(units);
}

// The answer with CJK in every name (the VM stores it as UTF-16); its emoji
// stay \u escapes. A raw emoji would reach the peers as two encoded
// surrogates, which simdjson rejects as invalid UTF-8: a peer on
// GetStringUTFChars cannot read such an answer at all.
std::string wideForm(const std::string& utf8) {
    const std::string key = "\"mItemName\":\"";
    const std::string added = "\xE5\xAE\x9D\xE7\x9F\xB3 ";  // 宝石
    std::string out = utf8;
    for (std::size_t at = out.find(key); at != std::string::npos;
         at = out.find(key, at + key.size() + added.size())) {
        out.insert(at + key.size(), added);
    }
    return out;
}

enum Target { library, simdjson, rapidSax, crossingOnly, utfCharsOnly, regionOnly, inProcess };
const char* const targetNames[] = {"library",   "simdjson", "rapidjson-sax", "crossing",
                                   "utf-chars", "region",   "in-process"};

struct JavaAnswer {
    std::string name;  // TEXT/ANSWER
    int kind;          // 0 products, 1 payment
    int batch;         // answers per iteration
    std::string json;  // UTF-8
    jstring text;
    jstring javaJson;
};

std::vector<JavaAnswer>& javaAnswers() {
    static std::vector<JavaAnswer> all;
    return all;
}

jstring globalString(const std::string& utf8) {
    const std::u16string units = utf16Of(utf8);
    jstring local = mainEnv->NewString(reinterpret_cast<const jchar*>(units.data()),
                                       static_cast<jsize>(units.size()));
    jstring global = static_cast<jstring>(mainEnv->NewGlobalRef(local));
    mainEnv->DeleteLocalRef(local);
    return global;
}

jmethodID deliverMethod() {
    static const jmethodID method = mainEnv->GetStaticMethodID(
        driverClass, "deliver", "(IIILjava/lang/String;Ljava/lang/String;)V");
    return method;
}

void run(Target target, const JavaAnswer& a, int times) {
    if (target == inProcess) {
        static const std::string first = "ok";
        velmora::IAPJniWrapper* const bridge = velmora::IAPJniWrapper::getInstance();
        for (int i = 0; i < times; ++i) {
            if (a.kind == 0) {
                bridge->onGetProducts(0, first, a.json);
            } else {
                bridge->onPayment(0, first, a.json);
            }
        }
        return;
    }
    mainEnv->CallStaticVoidMethod(driverClass, deliverMethod(), static_cast<jint>(target),
                                  static_cast<jint>(a.kind), static_cast<jint>(times), a.text,
                                  a.javaJson);
}

long pageFaults() {
    rusage usage{};
#if defined(RUSAGE_THREAD)
    getrusage(RUSAGE_THREAD, &usage);
#else
    getrusage(RUSAGE_SELF, &usage);
#endif
    return usage.ru_minflt + usage.ru_majflt;
}

void answers(benchmark::State& state, Target target, const JavaAnswer& a) {
    run(target, a, a.batch);  // the thread's kept buffers, as in steady state
    const long callsBefore = listener.calls;
    const long faultsBefore = pageFaults();
    for (auto _ : state) {
        run(target, a, a.batch);
    }
    const long faults = pageFaults() - faultsBefore;
    const double answersRun = static_cast<double>(state.iterations()) * a.batch;
    const bool delivers =
        target == library || target == simdjson || target == rapidSax || target == inProcess;
    if (mainEnv->ExceptionCheck() ||
        (delivers && listener.calls - callsBefore != static_cast<long>(answersRun))) {
        mainEnv->ExceptionClear();
        state.SkipWithError("answers went missing");
    }
    state.counters["calls_per_iteration"] = a.batch;
    state.counters["ns_per_answer"] =
        benchmark::Counter(answersRun, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["faults_per_answer"] = static_cast<double>(faults) / answersRun;
    state.SetItemsProcessed(static_cast<int64_t>(answersRun));
}

// Each target once with the listener keeping what it got: the library
// (from Java and in process) and the peers must hand over the same records.

bool targetsAgree(const JavaAnswer& a) {
    listener.keep = true;
    bool agree = true;
    for (Target target : {library, inProcess}) {
        run(target, a, 1);
        for (Target peer : {simdjson, rapidSax}) {
            run(peer, a, 1);
            agree =
                agree &&
                (a.kind == 0
                     ? velmora_bench::sameLists(listener.keptProducts, listener.plainProducts)
                     : velmora_bench::sameLists(listener.keptPurchases, listener.plainPurchases));
        }
    }
    listener.keep = false;
    return agree;
}

bool registerAnswers() {
    const struct {
        const char* name;
        int kind;
        int batch;
        std::string json;
    } shapes[] = {
        {"products1", 0, 100, velmora_test::productListAnswer(1)},
        {"products10", 0, 100, velmora_test::productListAnswer(10)},
        {"products1000", 0, 4, velmora_test::productListAnswer(1000)},
        {"payment", 1, 100, velmora_test::paymentAnswer()},
    };
    for (const char* form : {"latin1", "wide"}) {
        for (const auto& shape : shapes) {
            const std::string json =
                std::string(form) == "latin1" ? latin1Form(shape.json) : wideForm(shape.json);
            javaAnswers().push_back(JavaAnswer{std::string(form) + "/" + shape.name, shape.kind,
                                               shape.batch, json, globalString("ok"),
                                               globalString(json)});
        }
    }
    for (const JavaAnswer& a : javaAnswers()) {
        if (!targetsAgree(a)) {
            std::fprintf(stderr, "%s: the records differ\n", a.name.c_str());
            return false;
        }
        for (Target target :
             {library, simdjson, rapidSax, inProcess, crossingOnly, utfCharsOnly, regionOnly}) {
            const JavaAnswer* answer = &a;
            benchmark::RegisterBenchmark(
                ("jni/answer/" + a.name + "/" + targetNames[target]).c_str(),
                [target, answer](benchmark::State& state) { answers(state, target, *answer); });
        }
    }
    return true;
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
    if (!registerAnswers()) {
        std::fprintf(stderr, "the targets built different records; no benchmark is fair\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The VM stays up until exit: the library is never unloaded.
    return 0;
}
