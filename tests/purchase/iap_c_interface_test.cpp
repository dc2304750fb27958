// The C interface inside a real VM, side by side with the C++ facade: the
// same requests reach the store's wrapper, each answer reaches the callback
// table exactly once and unparsed, and the table and a C++ listener share the
// one listener slot.

#include "IAPCInterface.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "java_probe.h"
#include "support/allocation_injector.h"
#include "support/jvm_test_environment.h"
#include "support/recording_listener.h"

namespace {

using velmora::IAP;
using velmora_test::RecordingListener;

// What the callbacks received, with the context they were given.
class CallbackRecorder {
  public:
    struct Answer {
        std::string kind;
        void* context;
        int code;
        std::string text;
        std::string json;
        bool terminated;  // both texts end in a NUL after their sizes

        bool operator==(const Answer& other) const {
            return kind == other.kind && context == other.context && code == other.code &&
                   text == other.text && json == other.json && terminated == other.terminated;
        }
    };

    VelmoraIAPCallbacks table() {
        VelmoraIAPCallbacks callbacks{};
        callbacks.version = VELMORA_IAP_C_VERSION;
        callbacks.context = this;
        callbacks.onGetProducts = &products;
        callbacks.onGetOwnedProducts = &owned;
        callbacks.onPayment = &payment;
        callbacks.onConsumePurchasedItems = &consume;
        return callbacks;
    }

    std::vector<Answer> take() {
        std::lock_guard<std::mutex> hold(mutex);
        std::vector<Answer> taken;
        taken.swap(answers);
        return taken;
    }

  private:
    static void keep(const char* kind, void* context, int code, const char* text, size_t textSize,
                     const char* json, size_t jsonSize) {
        CallbackRecorder* const self = static_cast<CallbackRecorder*>(context);
        std::lock_guard<std::mutex> hold(self->mutex);
        self->answers.push_back(Answer{kind, context, code, std::string(text, textSize),
                                       std::string(json, jsonSize),
                                       text[textSize] == '\0' && json[jsonSize] == '\0'});
    }
    static void products(void* c, int code, const char* t, size_t ts, const char* j, size_t js) {
        keep("products", c, code, t, ts, j, js);
    }
    static void owned(void* c, int code, const char* t, size_t ts, const char* j, size_t js) {
        keep("owned", c, code, t, ts, j, js);
    }
    static void payment(void* c, int code, const char* t, size_t ts, const char* j, size_t js) {
        keep("payment", c, code, t, ts, j, js);
    }
    static void consume(void* c, int code, const char* t, size_t ts, const char* j, size_t js) {
        keep("consume", c, code, t, ts, j, js);
    }

    std::mutex mutex;
    std::vector<Answer> answers;
};

class CInterfaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        velmora_test::loadLibrary();
        velmora_test::takeRequests();
        const VelmoraIAPCallbacks table = recorder.table();
        ASSERT_EQ(VelmoraIAP_setCallbacks(&table), 1);
    }

    void TearDown() override {
        VelmoraIAP_removeCallbacks();
        EXPECT_FALSE(velmora_test::env()->ExceptionCheck());
    }

    void deliver(const std::string& kind, int code, const std::string& text,
                 const std::string& json) {
        const velmora_test::LocalString javaText(text);
        const velmora_test::LocalString javaJson(json);
        velmora_test::deliver(kind, code, &javaText, &javaJson);
    }

    CallbackRecorder recorder;
    RecordingListener cppListener;
};

struct RequestPair {
    const char* name;
    std::function<void()> cpp;
    std::function<void()> c;
    const char* arrived;  // as the wrapper double records it
};

const RequestPair requestPairs[] = {
    {"mode", [] { IAP::setOperationMode(1); }, [] { VelmoraIAP_setOperationMode(1); },
     "setOperationMode(1)"},
    {"negative mode", [] { IAP::setOperationMode(-7); }, [] { VelmoraIAP_setOperationMode(-7); },
     "setOperationMode(-7)"},
    {"product ids", [] { IAP::getProductDetails("gems_100,no_ads"); },
     [] { VelmoraIAP_getProductDetails("gems_100,no_ads"); },
     R"(getProductDetails("gems_100,no_ads"))"},
    {"empty text", [] { IAP::getProductDetails(""); }, [] { VelmoraIAP_getProductDetails(""); },
     R"(getProductDetails(""))"},
    {"null text is empty text", [] { IAP::getOwnedList(""); },
     [] { VelmoraIAP_getOwnedList(nullptr); }, R"(getOwnedList(""))"},
    {"payment with dialog", [] { IAP::startPayment("gems_100", "player=42", true); },
     [] { VelmoraIAP_startPayment("gems_100", "player=42", 1); },
     R"(startPayment("gems_100","player=42",true))"},
    {"payment without dialog", [] { IAP::startPayment("a", "b", false); },
     [] { VelmoraIAP_startPayment("a", "b", 0); }, R"(startPayment("a","b",false))"},
    {"any non-zero flag is true", [] { IAP::startPayment("a", "", true); },
     [] { VelmoraIAP_startPayment("a", nullptr, -2); }, R"(startPayment("a","",true))"},
    {"consume", [] { IAP::consumePurchasedItems("SBX-1,SBX-2"); },
     [] { VelmoraIAP_consumePurchasedItems("SBX-1,SBX-2"); },
     R"(consumePurchasedItems("SBX-1,SBX-2"))"},
    {"non-ASCII and emoji", [] { IAP::getOwnedList("Caf\xC3\xA9 \xF0\x9F\x92\x8E"); },
     [] { VelmoraIAP_getOwnedList("Caf\xC3\xA9 \xF0\x9F\x92\x8E"); },
     R"(getOwnedList("Caf\u00e9 \ud83d\udc8e"))"},
};

TEST_F(CInterfaceTest, EachRequestReachesTheWrapperAsTheSameFacadeRequestDoes) {
    for (const RequestPair& r : requestPairs) {
        SCOPED_TRACE(r.name);
        r.cpp();
        const std::vector<std::string> fromCpp = velmora_test::takeRequests();
        r.c();
        const std::vector<std::string> fromC = velmora_test::takeRequests();
        EXPECT_EQ(fromCpp, std::vector<std::string>{r.arrived});
        EXPECT_EQ(fromC, fromCpp);
    }
    EXPECT_TRUE(recorder.take().empty()) << "a request must never call back";
}

struct AnswerCase {
    const char* name;
    const char* kind;
    int code;
    std::string text;
    std::string json;
};

const AnswerCase answerCases[] = {
    {"products", "products", 0, "success", R"([{"mItemId":"gems_100"}])"},
    {"owned items", "owned", 3, "three", R"([{"mPurchaseId":"SBX-1"},{}])"},
    {"payment", "payment", 0, "success",
     R"({"mPurchaseId":"SBX-2","mPurchaseDate":1797854393638})"},
    {"consumption", "consume", -1, "", R"([{"mStatusCode":"0"}])"},
    {"malformed JSON, unchanged", "payment", 0, "success", R"({"mPurchaseId":"SBX-)"},
    {"not JSON at all", "products", 500, "Internal error", "<html>busy</html>"},
    {"empty texts", "owned", 0, "", ""},
    {"non-ASCII and emoji", "products", 0, "Caf\xC3\xA9",
     "[{\"mItemName\":\"\xF0\x9F\x92\x8E 100 Gems\"}]"},
    {"zero byte inside the text", "consume", 1, std::string("a\0b", 3), "[]"},
};

TEST_F(CInterfaceTest, EachAnswerReachesItsCallbackOnceAsTheStoreSentIt) {
    IAP::setListener(&cppListener);
    const VelmoraIAPCallbacks table = recorder.table();
    ASSERT_EQ(VelmoraIAP_setCallbacks(&table), 1);
    for (const AnswerCase& a : answerCases) {
        SCOPED_TRACE(a.name);
        deliver(a.kind, a.code, a.text, a.json);
        EXPECT_EQ(recorder.take(), (std::vector<CallbackRecorder::Answer>{
                                       {a.kind, &recorder, a.code, a.text, a.json, true}}));
    }
    EXPECT_TRUE(cppListener.calls().empty()) << "the replaced C++ listener must hear nothing";
}

TEST_F(CInterfaceTest, ANullCallbackDropsItsKindOnly) {
    VelmoraIAPCallbacks table = recorder.table();
    table.onPayment = nullptr;
    ASSERT_EQ(VelmoraIAP_setCallbacks(&table), 1);
    deliver("payment", 0, "success", "{}");
    deliver("consume", 0, "success", "[]");
    const std::vector<CallbackRecorder::Answer> answers = recorder.take();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].kind, "consume");
}

TEST_F(CInterfaceTest, TheTableAndACppListenerShareTheOneSlot) {
    VelmoraIAPCallbacks held{};
    ASSERT_EQ(VelmoraIAP_getCallbacks(&held), 1);
    EXPECT_EQ(held.context, &recorder);
    EXPECT_EQ(held.onPayment, recorder.table().onPayment);
    EXPECT_NE(IAP::getListener(), nullptr);

    // A C++ listener replaces the table and gets records, parsed once.
    IAP::setListener(&cppListener);
    EXPECT_EQ(VelmoraIAP_getCallbacks(nullptr), 0);
    deliver("payment", 4, "four", R"({"mPurchaseId":"SBX-4"})");
    const std::vector<RecordingListener::Call> calls = cppListener.calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].code, 4);
    EXPECT_EQ(calls[0].purchase->mPurchaseId, "SBX-4");
    EXPECT_TRUE(recorder.take().empty());

    // The table replaces it again: the C++ listener hears nothing more.
    const VelmoraIAPCallbacks table = recorder.table();
    ASSERT_EQ(VelmoraIAP_setCallbacks(&table), 1);
    deliver("payment", 5, "five", "{}");
    EXPECT_EQ(cppListener.calls().size(), 1u);
    EXPECT_EQ(recorder.take().size(), 1u);

    // Removing it empties the slot for both interfaces.
    VelmoraIAP_removeCallbacks();
    EXPECT_EQ(IAP::getListener(), nullptr);
    EXPECT_EQ(VelmoraIAP_getCallbacks(nullptr), 0);
    deliver("payment", 6, "six", "{}");
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_EQ(cppListener.calls().size(), 1u);

    // A null table removes too; IAP::removeListener removes a table.
    ASSERT_EQ(VelmoraIAP_setCallbacks(&table), 1);
    EXPECT_EQ(VelmoraIAP_setCallbacks(nullptr), 1);
    EXPECT_EQ(VelmoraIAP_getCallbacks(nullptr), 0);
    ASSERT_EQ(VelmoraIAP_setCallbacks(&table), 1);
    IAP::removeListener();
    EXPECT_EQ(VelmoraIAP_getCallbacks(nullptr), 0);
    deliver("products", 0, "", "[]");
    EXPECT_TRUE(recorder.take().empty());
}

TEST_F(CInterfaceTest, ATableOfAnUnknownVersionIsRefusedAndChangesNothing) {
    CallbackRecorder other;
    for (const int version : {0, -1, VELMORA_IAP_C_VERSION + 1}) {
        SCOPED_TRACE(version);
        VelmoraIAPCallbacks table = other.table();
        table.version = version;
        EXPECT_EQ(VelmoraIAP_setCallbacks(&table), 0);
        VelmoraIAPCallbacks held{};
        ASSERT_EQ(VelmoraIAP_getCallbacks(&held), 1);
        EXPECT_EQ(held.context, &recorder);
    }
    EXPECT_EQ(VelmoraIAP_getVersion(), VELMORA_IAP_C_VERSION);
}

// The library hands a callback table the texts and builds no record: what an
// answer costs it does not grow with the records in it, where a C++
// listener's answer costs at least one allocation per record.
std::string productsJson(int count) {
    std::string products = "[";
    for (int i = 0; i < count; ++i) {
        products += std::string(i == 0 ? "" : ",") + R"({"mItemId":"item number )" +
                    std::to_string(i) + R"( with a name longer than a small string"})";
    }
    return products + "]";
}

// The operator new calls made while Java delivers one products answer.
long allocationsToDeliver(const std::string& json) {
    const velmora_test::LocalString javaText(std::string("success"));
    const velmora_test::LocalString javaJson(json);
    velmora_test::AllocationInjector probe;
    velmora_test::deliver("products", 0, &javaText, &javaJson);
    return probe.count();
}

TEST_F(CInterfaceTest, TheLibraryParsesNothingForACallbackTable) {
    // Same length, one record or a hundred: only the parse tells them apart.
    const std::string hundred = productsJson(100);
    std::string one = productsJson(1);
    one.insert(one.size() - 2, std::string(hundred.size() - one.size(), ' '));
    ASSERT_EQ(one.size(), hundred.size());

    static int calls;
    calls = 0;
    VelmoraIAPCallbacks counting{};
    counting.version = VELMORA_IAP_C_VERSION;
    counting.onGetProducts = [](void*, int, const char*, size_t, const char*, size_t) { ++calls; };
    ASSERT_EQ(VelmoraIAP_setCallbacks(&counting), 1);
    // Once first: the thread then keeps a text buffer of this length.
    allocationsToDeliver(one);
    const long tableOne = allocationsToDeliver(one);
    const long tableHundred = allocationsToDeliver(hundred);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(tableHundred, tableOne) << "records were built for the table";

    IAP::setListener(&cppListener);
    const long listenerOne = allocationsToDeliver(one);
    const long listenerHundred = allocationsToDeliver(hundred);
    ASSERT_EQ(cppListener.calls().size(), 2u);
    EXPECT_EQ(cppListener.calls()[1].products.size(), 100u);
    EXPECT_GE(listenerHundred - listenerOne, 99);
}

// A payment answer in delivery on a thread of its own (a native thread the
// game attached, calling into Java), held inside its callback until released.
class HeldAnswer {
  public:
    VelmoraIAPCallbacks table() {
        VelmoraIAPCallbacks callbacks{};
        callbacks.version = VELMORA_IAP_C_VERSION;
        callbacks.context = this;
        callbacks.onPayment = &onPayment;
        return callbacks;
    }

    // Delivers the answer and returns once its callback runs.
    void start() {
        thread = std::thread([] {
            JNIEnv* env = nullptr;
            velmora_test::jvm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
            {
                const velmora_test::LocalString text(std::string("held"));
                const velmora_test::LocalString json(std::string("{}"));
                velmora_test::deliver("payment", 0, &text, &json);
            }
            velmora_test::jvm()->DetachCurrentThread();
        });
        inside.get_future().wait();
    }

    void release() {
        releasing.set_value();
        thread.join();
    }

  private:
    static void onPayment(void* context, int, const char*, size_t, const char*, size_t) {
        HeldAnswer* const self = static_cast<HeldAnswer*>(context);
        self->inside.set_value();
        self->released.wait();
    }

    std::promise<void> inside;
    std::promise<void> releasing;
    std::shared_future<void> released = releasing.get_future().share();
    std::thread thread;
};

TEST_F(CInterfaceTest, ReplacingOrRemovingTheTableWaitsForAnAnswerStillUsingTheOldOne) {
    using namespace std::chrono_literals;
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"another table",
         [this] {
             const VelmoraIAPCallbacks table = recorder.table();
             VelmoraIAP_setCallbacks(&table);
         }},
        {"removed", [] { VelmoraIAP_removeCallbacks(); }},
        {"a C++ listener", [this] { IAP::setListener(&cppListener); }},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.first);
        std::unique_ptr<HeldAnswer> held(new HeldAnswer);
        const VelmoraIAPCallbacks table = held->table();
        ASSERT_EQ(VelmoraIAP_setCallbacks(&table), 1);
        held->start();

        std::future<void> changed = std::async(std::launch::async, change.second);
        EXPECT_EQ(changed.wait_for(100ms), std::future_status::timeout)
            << "returned while the old context was in use";
        held->release();
        EXPECT_EQ(changed.wait_for(10s), std::future_status::ready);
        held.reset();  // the old context may go now
    }
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_TRUE(cppListener.calls().empty());
}

TEST_F(CInterfaceTest, AnswersFromManyJavaThreadsAtOnceEachArriveOnce) {
    constexpr int threadCount = 8;
    constexpr int answersPerThread = 50;
    const std::array<std::string, 4> json = {"[]", "[{}]", "{}", "[{},{}]"};
    velmora_test::deliverFromThreads(threadCount, answersPerThread, json);

    const char* const kinds[] = {"products", "owned", "payment", "consume"};
    std::map<int, int> timesByCode;
    for (const CallbackRecorder::Answer& a : recorder.take()) {
        ++timesByCode[a.code];
        EXPECT_EQ(a.kind, kinds[a.code % 4]);
        EXPECT_EQ(a.text, std::to_string(a.code));
        EXPECT_EQ(a.json, json[a.code % 4]);
    }
    ASSERT_EQ(timesByCode.size(), static_cast<std::size_t>(threadCount * answersPerThread));
    for (const auto& codeAndTimes : timesByCode) {
        EXPECT_EQ(codeAndTimes.second, 1) << "code " << codeAndTimes.first;
    }
}

}  // namespace
