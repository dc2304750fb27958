// The JNI entry points inside a real VM. The library is loaded by the wrapper
// double's static initialiser (System.loadLibrary), so the VM runs JNI_OnLoad
// and binds the four native methods by name; this binary links the same
// libVelmoraIAP.so and sees the same bridge.
//
// Where a test must watch the strings being borrowed and given back, it calls
// an entry point itself with a spying JNIEnv: a copy of the VM's own function
// table whose string and exception functions count and forward to the real
// environment of this thread.

#include <android/log.h>
#include <android_log_capture.h>
#include <gtest/gtest.h>
#include <jni.h>

#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "IAP.h"
#include "ModifiedUtf8.h"
#include "java_probe.h"
#include "jnicpp11.h"
#include "store_answers.h"
#include "support/allocation_injector.h"
#include "support/counting_listener.h"
#include "support/jvm_test_environment.h"
#include "support/recording_listener.h"

extern "C" {
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* reserved);
JNIEXPORT void JNICALL Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetProducts(
    JNIEnv*, jclass, jint, jstring, jstring);
JNIEXPORT void JNICALL
Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetOwnedProducts(JNIEnv*, jclass,
                                                                                jint, jstring,
                                                                                jstring);
JNIEXPORT void JNICALL Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnPayment(
    JNIEnv*, jclass, jint, jstring, jstring);
JNIEXPORT void JNICALL
Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnConsumePurchasedItems(JNIEnv*,
                                                                                     jclass, jint,
                                                                                     jstring,
                                                                                     jstring);
}

namespace {

using android_log::LogLine;
using velmora::IAP;
using velmora_test::RecordingListener;
using Slot = RecordingListener::Slot;
namespace store_answers = velmora_test::store_answers;

const char* const libraryTag = "VelmoraIAP_Native";

// The library is loaded once per process, with the log captured meanwhile.
const std::vector<LogLine>& linesLoggedWhileLoading() {
    static const std::vector<LogLine> lines = [] {
        android_log::LogCapture capture;
        velmora_test::loadLibrary();
        return capture.lines();
    }();
    return lines;
}

using EntryPoint = void (*)(JNIEnv*, jclass, jint, jstring, jstring);

struct Entry {
    const char* kind;  // as the Java probe names it
    Slot slot;
    EntryPoint call;
};

const Entry entries[] = {
    {"products", RecordingListener::products,
     &Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetProducts},
    {"owned", RecordingListener::owned,
     &Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnGetOwnedProducts},
    {"payment", RecordingListener::payment,
     &Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnPayment},
    {"consume", RecordingListener::consume,
     &Java_com_velmora_android_sdk_iap_lib_VelmoraIAPWrapper_nativeOnConsumePurchasedItems},
};

const Entry& entry(Slot slot) {
    return entries[slot - 1];
}

std::vector<LogLine> errorLines(const android_log::LogCapture& capture) {
    std::vector<LogLine> errors;
    for (const LogLine& line : capture.lines(libraryTag)) {
        if (line.priority == ANDROID_LOG_ERROR) {
            errors.push_back(line);
        }
    }
    return errors;
}

class ThrowingListener : public velmora::IAPListener {
  public:
    enum What { standardException, otherException };
    explicit ThrowingListener(What thrown) : what(thrown) {}

    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {
        raise();
    }
    void onGetOwnedProducts(int, const std::string&,
                            const std::vector<velmora::OwnedProductVo>&) override {
        raise();
    }
    void onPayment(int, const std::string&, const velmora::PurchaseVo&) override { raise(); }
    void onConsumePurchasedItems(int, const std::string&,
                                 const std::vector<velmora::ConsumeVo>&) override {
        raise();
    }

    std::atomic<int> raised{0};

  private:
    void raise() {
        ++raised;
        if (what == standardException) {
            throw std::runtime_error("listener broke");
        }
        throw 42;
    }

    const What what;
};

using velmora_test::CountingListener;

// A JNIEnv for this thread that records how the entry points read the
// strings and can make GetStringRegion fail for one string, as a VM does for
// a region out of bounds: nothing copied, a StringIndexOutOfBoundsException
// pending. The entry points must copy the strings out with GetStringLength
// and GetStringRegion alone; every other way to the characters, which
// would lend them and need giving back, is counted as a borrow. It
// allocates nothing.
class SpyEnv {
  public:
    SpyEnv() : real(velmora_test::env()), table(*real->functions) {
        table.GetStringLength = &length;
        table.GetStringRegion = &region;
        table.GetStringUTFChars = &borrowUtf;
        table.GetStringChars = &borrowChars;
        table.GetStringCritical = &borrowCritical;
        table.ExceptionCheck = &exceptionCheck;
        table.ExceptionDescribe = &exceptionDescribe;
        table.ExceptionClear = &exceptionClear;
        env.functions = &table;
        env.spy = this;
    }
    SpyEnv(const SpyEnv&) = delete;
    SpyEnv& operator=(const SpyEnv&) = delete;

    JNIEnv* get() { return &env; }

    void failFor(jstring string) { failing = string; }

    int lengths = 0;
    int regions = 0;
    int nullReads = 0;  // a length or region asked of a null string
    int borrows = 0;
    std::array<jstring, 8> read{};  // the strings regions were read of, in order

  private:
    // What the entry points are handed: an environment that knows its spy.
    struct SpiedEnv : JNIEnv {
        SpyEnv* spy;
    };

    static SpyEnv& of(JNIEnv* e) { return *static_cast<SpiedEnv*>(e)->spy; }

    static jsize JNICALL length(JNIEnv* e, jstring string) {
        SpyEnv& spy = of(e);
        ++spy.lengths;
        if (string == nullptr) {
            ++spy.nullReads;
            return 0;
        }
        return spy.real->GetStringLength(string);
    }

    static void JNICALL region(JNIEnv* e, jstring string, jsize start, jsize count, jchar* out) {
        SpyEnv& spy = of(e);
        if (spy.regions < static_cast<int>(spy.read.size())) {
            spy.read[spy.regions] = string;
        }
        ++spy.regions;
        if (string == nullptr) {
            ++spy.nullReads;
            return;
        }
        if (string == spy.failing) {
            const jclass bounds = spy.real->FindClass("java/lang/StringIndexOutOfBoundsException");
            spy.real->ThrowNew(bounds, "region refused");
            spy.real->DeleteLocalRef(bounds);
            return;
        }
        spy.real->GetStringRegion(string, start, count, out);
    }

    static const char* JNICALL borrowUtf(JNIEnv* e, jstring, jboolean*) {
        ++of(e).borrows;
        return nullptr;
    }
    static const jchar* JNICALL borrowChars(JNIEnv* e, jstring, jboolean*) {
        ++of(e).borrows;
        return nullptr;
    }
    static const jchar* JNICALL borrowCritical(JNIEnv* e, jstring, jboolean*) {
        ++of(e).borrows;
        return nullptr;
    }

    static jboolean JNICALL exceptionCheck(JNIEnv* e) { return of(e).real->ExceptionCheck(); }
    static void JNICALL exceptionDescribe(JNIEnv* e) { of(e).real->ExceptionDescribe(); }
    static void JNICALL exceptionClear(JNIEnv* e) { of(e).real->ExceptionClear(); }

    SpiedEnv env;
    JNIEnv* const real;
    JNINativeInterface_ table;
    jstring failing = nullptr;
};

class EntryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        linesLoggedWhileLoading();
        IAP::setListener(&listener);
    }
    void TearDown() override {
        IAP::removeListener();
        EXPECT_FALSE(velmora_test::env()->ExceptionCheck());
    }

    RecordingListener listener;
};

TEST(LoadTest, LoadingTheLibraryLogsOneDebugLineAndStoresTheVm) {
    const std::vector<LogLine>& lines = linesLoggedWhileLoading();
    std::vector<LogLine> ours;
    for (const LogLine& line : lines) {
        if (line.tag == libraryTag) {
            ours.push_back(line);
        }
    }
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].priority, ANDROID_LOG_DEBUG);
    EXPECT_EQ(ours[0].message, "Velmora IAP loaded: AAR version");
    EXPECT_EQ(jnicpp11::Jni::getJvm(), velmora_test::jvm());
}

// Run in a fresh process (the death test re-executes the binary with its own
// VM), where this is the library's only load.
TEST(LoadDeathTest, TheLoadHookReportsJniVersionOnePointFour) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(_exit(JNI_OnLoad(velmora_test::jvm(), nullptr) == 65540 ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

struct JavaAnswer {
    const char* name;
    Slot slot;
    int code;
    std::optional<std::u16string> text;  // nullopt: a null String
    std::optional<std::string> json;     // UTF-8; nullopt: a null String
    std::string expectedText;            // UTF-8
    std::size_t records;
};

const JavaAnswer javaAnswers[] = {
    {"payment of an empty object", RecordingListener::payment, 7, u"x", "{}", "x", 1},
    {"products", RecordingListener::products, 0, u"", store_answers::products, "", 2},
    {"owned, text outside ASCII", RecordingListener::owned, -3, u"\u00e9\u20ac",
     store_answers::owned, "\xC3\xA9\xE2\x82\xAC", 1},
    {"consume, emoji text", RecordingListener::consume, INT_MIN, u"ok \U0001F600",
     store_answers::consumed, "ok \xF0\x9F\x98\x80", 3},
    {"payment, zero character in the text", RecordingListener::payment, INT_MAX,
     std::u16string(u"a\0b", 3), store_answers::payment, std::string("a\0b", 3), 1},
    {"products, null strings", RecordingListener::products, 1, std::nullopt, std::nullopt, "", 0},
    {"payment, null JSON", RecordingListener::payment, 2, u"t", std::nullopt, "t", 1},
};

TEST_F(EntryTest, AnswersFromJavaReachTheirSlotWithCodeAndTextAsUtf8) {
    for (const JavaAnswer& a : javaAnswers) {
        SCOPED_TRACE(a.name);
        RecordingListener recorder;
        IAP::setListener(&recorder);
        std::optional<velmora_test::LocalString> text;
        std::optional<velmora_test::LocalString> json;
        if (a.text) {
            text.emplace(*a.text);
        }
        if (a.json) {
            json.emplace(*a.json);
        }
        velmora_test::deliver(entry(a.slot).kind, a.code, text ? &*text : nullptr,
                              json ? &*json : nullptr);
        const std::vector<RecordingListener::Call> calls = recorder.calls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].slot, a.slot);
        EXPECT_EQ(calls[0].code, a.code);
        EXPECT_EQ(calls[0].text, a.expectedText);
        EXPECT_EQ(calls[0].size(), a.records);
        if (calls[0].purchase && a.json && *a.json == "{}") {
            EXPECT_EQ(calls[0].purchase->mItemId, "");
            EXPECT_EQ(calls[0].purchase->mPurchaseDate, 0);
        }
    }
}

// Through the VM and back, the dates keep all 64 bits, also where long has 32.
TEST_F(EntryTest, DatesBeyondThirtyTwoBitsReachTheListenerUnchanged) {
    const velmora_test::LocalString text(u"");
    const velmora_test::LocalString owned(std::string(store_answers::owned));
    const velmora_test::LocalString payment(std::string(store_answers::payment));
    velmora_test::deliver("owned", 0, &text, &owned);
    velmora_test::deliver("payment", 0, &text, &payment);
    const std::vector<RecordingListener::Call> calls = listener.calls();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].owned.size(), 1u);
    EXPECT_EQ(calls[0].owned[0].mPurchaseDate, store_answers::purchaseDate);
    EXPECT_EQ(calls[0].owned[0].mSubscriptionEndDate, store_answers::subscriptionEndDate);
    ASSERT_TRUE(calls[1].purchase.has_value());
    EXPECT_EQ(calls[1].purchase->mPurchaseDate, store_answers::purchaseDate);
}

// GetStringUTFChars writes a character beyond U+FFFF as two encoded
// surrogates; the game must get the character's UTF-8 form.
TEST_F(EntryTest, EmojiProductNameReachesTheListenerAsStandardUtf8) {
    const velmora_test::LocalString text(u"");
    const velmora_test::LocalString json(std::string(store_answers::products));
    velmora_test::deliver("products", 0, &text, &json);
    const std::vector<RecordingListener::Call> calls = listener.calls();
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].products.size(), 2u);
    EXPECT_EQ(calls[0].products[0].mItemName, store_answers::gemName);
    EXPECT_EQ(calls[0].products[0].mItemName.substr(0, 4), "\xF0\x9F\x92\x8E");
}

// A Java string may hold surrogates outside a pair; the game still gets
// valid UTF-8, in the text and in the records alike.
TEST_F(EntryTest, LoneSurrogatesFromJavaReachTheListenerAsReplacementCharacters) {
    const std::string replacement = "\xEF\xBF\xBD";
    const struct {
        const char* name;
        std::u16string sent;
        std::string received;
    } cases[] = {
        {"lone high",
         u"a\xD83D"
         "b",
         "a" + replacement + "b"},
        {"lone high at the end", u"a\xDBFF", "a" + replacement},
        {"lone low", u"\xDC8E", replacement},
        {"reversed pair", u"\xDC8E\xD83D", replacement + replacement},
        {"high before a pair", u"\xD83D\xD83D\xDC8E", replacement + "\xF0\x9F\x92\x8E"},
        {"valid pair", u"\xD83D\xDC8E", "\xF0\x9F\x92\x8E"},
        {"zero character", std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const velmora_test::LocalString text(c.sent);
        // A raw zero is no JSON; the records get it from its escape.
        const std::u16string inJson =
            c.sent.find(u'\0') == std::u16string::npos ? c.sent : u"a\\u0000b";
        const velmora_test::LocalString json(u"[{\"mItemName\":\"" + inJson + u"\"}]");
        const std::size_t before = listener.calls().size();
        velmora_test::deliver("products", 0, &text, &json);
        const std::vector<RecordingListener::Call> calls = listener.calls();
        ASSERT_EQ(calls.size(), before + 1);
        EXPECT_EQ(calls.back().text, c.received);
        ASSERT_EQ(calls.back().products.size(), 1u);
        EXPECT_EQ(calls.back().products[0].mItemName, c.received);
    }
}

// What the entry points gave the game when they read a string through
// GetStringUTFChars and made its modified UTF-8 standard.
std::string throughModifiedUtf8(const velmora_test::LocalString& string) {
    JNIEnv* const env = velmora_test::env();
    const char* const chars = env->GetStringUTFChars(string.get(), nullptr);
    const std::string standard = velmora::toStandardUtf8(chars, std::strlen(chars));
    env->ReleaseStringUTFChars(string.get(), chars);
    return standard;
}

// Random Java strings through the VM's entry: the text and a record's name
// reach the listener byte for byte as through GetStringUTFChars. Every length
// from 0 to 64 (around the vector blocks), with surrogates often or not at
// all, and long texts of each width whose pairs and lone surrogates sit where
// the entry's reading chunks meet.
TEST_F(EntryTest, RandomJavaStringsReachTheListenerAsThroughModifiedUtf8) {
    std::mt19937 random(1181);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_int_distribution<int> any(0, 0xFFFF);
    const auto randomText = [&](std::size_t length) {
        std::u16string units;
        while (units.size() < length) {
            const int k = kind(random);
            if (k == 7 && units.size() + 2 <= length) {
                units += static_cast<char16_t>(0xD800 + any(random) % 0x400);
                units += static_cast<char16_t>(0xDC00 + any(random) % 0x400);
            } else {
                units += static_cast<char16_t>(k <= 1   ? any(random) % 0x80
                                               : k == 2 ? 0
                                               : k == 3 ? 0x80 + any(random) % 0x780
                                               : k == 4 ? 0xD800 + any(random) % 0x400
                                               : k == 5 ? 0xDC00 + any(random) % 0x400
                                                        : any(random));
            }
        }
        return units;
    };
    // Texts of one-, two- and three-byte characters without surrogates,
    // whose blocks the vector forms pack at once.
    std::uniform_int_distribution<int> width(0, 2);
    const auto bmpText = [&](std::size_t length) {
        std::u16string units;
        while (units.size() < length) {
            const int w = width(random);
            const int unit = w == 0   ? any(random) % 0x80
                             : w == 1 ? 0x80 + any(random) % 0x780
                                      : 0x800 + any(random) % (0xD800 - 0x800);
            units += static_cast<char16_t>(unit);
        }
        return units;
    };
    std::vector<std::u16string> texts;
    for (std::size_t length = 0; length <= 64; ++length) {
        for (int n = 0; n < 20; ++n) {
            texts.push_back(randomText(length));
            texts.push_back(bmpText(length));
        }
    }
    const std::u16string pair = u"\xD83D\xDC8E";
    for (const char16_t filler : {u'a', u'\x00E9', u'\x65E5'}) {
        for (const std::size_t at : {2046u, 2047u, 2048u, 4095u, 4096u}) {
            std::u16string withPair(5000, filler);
            withPair.replace(at, 2, pair);
            texts.push_back(withPair);
            std::u16string withLoneHigh(5000, filler);
            withLoneHigh[at] = u'\xD83D';
            texts.push_back(withLoneHigh);
            std::u16string endingHigh(at + 1, filler);
            endingHigh[at] = u'\xDBFF';
            texts.push_back(endingHigh);
        }
    }
    texts.push_back(randomText(10000));

    int mismatches = 0;
    for (std::size_t n = 0; n < texts.size(); ++n) {
        // The text as the first string, and as a record's name in the JSON
        // with the characters JSON needs escaped left out.
        std::u16string name = texts[n];
        for (char16_t& unit : name) {
            if (unit < 0x20 || unit == u'"' || unit == u'\\') {
                unit = u'x';
            }
        }
        const velmora_test::LocalString text(texts[n]);
        const velmora_test::LocalString nameString(name);
        const velmora_test::LocalString json(u"[{\"mItemName\":\"" + name + u"\"}]");
        const std::size_t before = listener.calls().size();
        velmora_test::deliver("products", 0, &text, &json);
        const std::vector<RecordingListener::Call> calls = listener.calls();
        ASSERT_EQ(calls.size(), before + 1);
        ASSERT_EQ(calls.back().products.size(), 1u) << "text " << n;
        const bool same = calls.back().text == throughModifiedUtf8(text) &&
                          calls.back().products[0].mItemName == throughModifiedUtf8(nameString);
        if (!same && ++mismatches <= 5) {
            ADD_FAILURE() << "text " << n << " of " << texts[n].size() << " units";
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(EntryTest, ListenerExceptionsStopAtTheBoundaryWhenJavaDelivers) {
    const std::pair<ThrowingListener::What, const char*> cases[] = {
        {ThrowingListener::standardException, "listener broke"},
        {ThrowingListener::otherException, "unknown exception"},
    };
    for (const auto& [thrown, logged] : cases) {
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(e.kind) + ", " + logged);
            ThrowingListener throwing(thrown);
            IAP::setListener(&throwing);
            android_log::LogCapture capture;
            const velmora_test::LocalString text(u"t");
            const velmora_test::LocalString json(u"[{}]");
            velmora_test::deliver(e.kind, 1, &text, &json);
            EXPECT_EQ(throwing.raised, 1);
            const std::vector<LogLine> errors = errorLines(capture);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].message.find(logged), std::string::npos) << errors[0].message;
        }
    }
    IAP::setListener(&listener);
}

enum class ListenerKind { recording, none, throwsStandard, throwsOther };
enum class StringKind { text, null, unavailable };

struct BorrowCase {
    const char* name;
    ListenerKind listenerKind;
    StringKind first;
    StringKind second;
    int calls;   // listener calls
    int errors;  // ERROR lines at the boundary
};

const BorrowCase borrowCases[] = {
    {"delivered", ListenerKind::recording, StringKind::text, StringKind::text, 1, 0},
    {"dropped without a listener", ListenerKind::none, StringKind::text, StringKind::text, 0, 0},
    {"listener throws std::exception", ListenerKind::throwsStandard, StringKind::text,
     StringKind::text, 1, 1},
    {"listener throws something else", ListenerKind::throwsOther, StringKind::text,
     StringKind::text, 1, 1},
    {"first string null", ListenerKind::recording, StringKind::null, StringKind::text, 1, 0},
    {"second string null", ListenerKind::recording, StringKind::text, StringKind::null, 1, 0},
    {"both strings null", ListenerKind::recording, StringKind::null, StringKind::null, 1, 0},
    {"first string's region refused", ListenerKind::recording, StringKind::unavailable,
     StringKind::text, 1, 0},
    {"second string's region refused", ListenerKind::recording, StringKind::text,
     StringKind::unavailable, 1, 0},
};

TEST_F(EntryTest, StringsAreCopiedOutInOrderAndNothingIsLeftBorrowedOnEveryPath) {
    for (const BorrowCase& c : borrowCases) {
        for (const Entry& e : entries) {
            SCOPED_TRACE(std::string(c.name) + ", " + e.kind);
            RecordingListener recorder;
            ThrowingListener throwsStandard(ThrowingListener::standardException);
            ThrowingListener throwsOther(ThrowingListener::otherException);
            switch (c.listenerKind) {
                case ListenerKind::recording:
                    IAP::setListener(&recorder);
                    break;
                case ListenerKind::none:
                    IAP::removeListener();
                    break;
                case ListenerKind::throwsStandard:
                    IAP::setListener(&throwsStandard);
                    break;
                case ListenerKind::throwsOther:
                    IAP::setListener(&throwsOther);
                    break;
            }
            const velmora_test::LocalString firstString(u"first \u00e9");
            const velmora_test::LocalString secondString(u"[{\"mPurchaseId\":\"p\"}]");
            SpyEnv spy;
            const jstring first = c.first == StringKind::null ? nullptr : firstString.get();
            const jstring second = c.second == StringKind::null ? nullptr : secondString.get();
            if (c.first == StringKind::unavailable) {
                spy.failFor(first);
            }
            if (c.second == StringKind::unavailable) {
                spy.failFor(second);
            }
            const int unavailable =
                (c.first == StringKind::unavailable) + (c.second == StringKind::unavailable);

            android_log::LogCapture capture;
            const std::string described =
                velmora_test::captureErr([&] { e.call(spy.get(), nullptr, 5, first, second); });

            EXPECT_EQ(spy.nullReads, 0) << "a null string's characters asked for";
            EXPECT_EQ(spy.borrows, 0);
            // Each string that is there: its length, then one region.
            const int present = (c.first != StringKind::null) + (c.second != StringKind::null);
            EXPECT_EQ(spy.lengths, present);
            EXPECT_EQ(spy.regions, present);
            if (present == 2) {
                EXPECT_EQ(spy.read[0], first);
                EXPECT_EQ(spy.read[1], second);
            }
            EXPECT_EQ(velmora_test::occurrences(described, "StringIndexOutOfBoundsException"),
                      static_cast<std::size_t>(unavailable));
            EXPECT_EQ(static_cast<int>(errorLines(capture).size()), c.errors);
            EXPECT_EQ(static_cast<int>(recorder.calls().size() + throwsStandard.raised +
                                       throwsOther.raised),
                      c.calls);
            for (const RecordingListener::Call& call : recorder.calls()) {
                EXPECT_EQ(call.code, 5);
                EXPECT_EQ(call.text, c.first == StringKind::text ? "first \xC3\xA9" : "");
                if (e.slot == RecordingListener::products) {
                    EXPECT_EQ(call.products.size(), c.second == StringKind::text ? 1u : 0u);
                }
                if (e.slot == RecordingListener::consume) {
                    EXPECT_EQ(call.consumed.size(), c.second == StringKind::text ? 1u : 0u);
                }
            }
        }
    }
    IAP::setListener(&listener);
}

TEST_F(EntryTest, AnAllocationFailureAnywhereInAnAnswerStopsAtTheBoundary) {
    CountingListener counting;
    IAP::setListener(&counting);
    for (const Entry& e : entries) {
        // Longer than a string holds inline: even in steady state the answer
        // allocates.
        const velmora_test::LocalString text(u"code \u00e9 \U0001F600, a status message");
        const velmora_test::LocalString json(
            std::string(e.slot == RecordingListener::payment   ? store_answers::payment
                        : e.slot == RecordingListener::owned   ? store_answers::owned
                        : e.slot == RecordingListener::consume ? store_answers::consumed
                                                               : store_answers::products));
        // Once before counting, so that the thread's kept buffers hold this
        // answer: what is counted and failed is an answer in steady state.
        e.call(velmora_test::env(), nullptr, 0, text.get(), json.get());
        ASSERT_EQ(counting.calls.exchange(0), 1);
        long allocations = 0;
        {
            SpyEnv spy;
            velmora_test::AllocationInjector probe;
            e.call(spy.get(), nullptr, 0, text.get(), json.get());
            allocations = probe.count();
        }
        ASSERT_EQ(counting.calls.exchange(0), 1);
        ASSERT_GT(allocations, 0);
        for (long failAt = 1; failAt <= allocations; ++failAt) {
            SCOPED_TRACE(std::string(e.kind) + ", allocation " + std::to_string(failAt));
            SpyEnv spy;
            android_log::LogCapture capture;
            bool failed = false;
            {
                velmora_test::AllocationInjector probe(
                    velmora_test::AllocationInjector::Mode::FailTheNth, failAt);
                e.call(spy.get(), nullptr, 0, text.get(), json.get());
                failed = probe.failed();
            }
            EXPECT_TRUE(failed);
            EXPECT_EQ(counting.calls.exchange(0), 0);
            EXPECT_EQ(spy.borrows, 0);
            const std::vector<LogLine> errors = errorLines(capture);
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_NE(errors[0].message.find("bad_alloc"), std::string::npos);
        }
    }
    IAP::setListener(&listener);
}

TEST_F(EntryTest, AnswersFromManyJavaThreadsAtOnceAreEachDeliveredOnce) {
    constexpr int threadCount = 8;
    constexpr int answersPerThread = 40;
    velmora_test::deliverFromThreads(threadCount, answersPerThread,
                                     {store_answers::products, store_answers::owned,
                                      store_answers::payment, store_answers::consumed});
    const std::vector<RecordingListener::Call> calls = listener.calls();
    ASSERT_EQ(calls.size(), static_cast<std::size_t>(threadCount * answersPerThread));
    const std::size_t expectedRecords[] = {2, 1, 1, 3};
    std::map<int, int> deliveries;
    for (const RecordingListener::Call& call : calls) {
        ++deliveries[call.code];
        EXPECT_EQ(call.slot, static_cast<Slot>(call.code % 4 + 1));
        EXPECT_EQ(call.text, std::to_string(call.code));
        EXPECT_EQ(call.size(), expectedRecords[call.code % 4]);
        EXPECT_NE(call.thread, std::this_thread::get_id());
    }
    ASSERT_EQ(deliveries.size(), static_cast<std::size_t>(threadCount * answersPerThread));
    for (const auto& [code, count] : deliveries) {
        EXPECT_EQ(count, 1) << "answer " << code;
    }
}

}  // namespace
