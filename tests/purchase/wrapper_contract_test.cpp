// The wrapper's contract as the library holds it (WrapperContract.h), against
// the wrapper's real forms: the sandbox store's wrapper class and the tests'
// plain double, each read by reflection from its jar in the VM without
// initialising it, and the keep rules of the engine plug-in's packaging file,
// whose types the VM resolves. A method renamed, retyped or dropped on any
// side fails here.

#include "WrapperContract.h"

#include <gtest/gtest.h>
#include <jni.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "jnicpp11.h"
#include "support/jvm_test_environment.h"

namespace {

using jnicpp11::LocalRef;
using jnicpp11::MethodSignature;

template <typename... Params>
std::string descriptorOf(const velmora::wrapper::Request<Params...>&) {
    return MethodSignature::getVoid(Params()...);
}

// Each request and answer of the contract as ContractReflection writes a method.
std::set<std::string> contractMethods() {
    std::set<std::string> lines;
    velmora::wrapper::forEachRequest([&lines](const auto& request) {
        lines.insert("public static " + std::string(request.name) + descriptorOf(request));
    });
    for (const velmora::wrapper::Answer& answer : velmora::wrapper::answers) {
        lines.insert("static native " + std::string(answer.name) +
                     MethodSignature::getVoid(int(), std::string(), std::string()));
    }
    return lines;
}

std::string dotted(std::string path) {
    std::replace(path.begin(), path.end(), '/', '.');
    return path;
}

std::string utf8Of(JNIEnv* env, jstring string) {
    const char* chars = env->GetStringUTFChars(string, nullptr);
    std::string text(chars == nullptr ? "" : chars);
    if (chars != nullptr) {
        env->ReleaseStringUTFChars(string, chars);
    }
    return text;
}

// Calls a static ContractReflection method taking and giving one string or
// array; fails the test on a Java exception.
jobject reflect(const char* method, const char* descriptor, const std::string& argument) {
    JNIEnv* const env = velmora_test::mainEnv();
    const LocalRef<jclass> cls(
        env, velmora_test::findAppClass(env, "com/velmora/test/ContractReflection"));
    EXPECT_TRUE(cls);
    const jmethodID id = env->GetStaticMethodID(cls.get(), method, descriptor);
    EXPECT_NE(id, nullptr);
    const LocalRef<jstring> arg(env, env->NewStringUTF(argument.c_str()));
    const jobject result = env->CallStaticObjectMethod(cls.get(), id, arg.get());
    if (env->ExceptionCheck()) {
        env->ExceptionDescribe();
        env->ExceptionClear();
        ADD_FAILURE() << method << "(" << argument << ") threw";
        return nullptr;
    }
    return result;
}

std::set<std::string> methodsOf(const std::string& jar, const std::string& className) {
    JNIEnv* const env = velmora_test::mainEnv();
    const LocalRef<jobjectArray> lines(
        env, static_cast<jobjectArray>(reflect(
                 "methodsOf", "(Ljava/lang/String;)[Ljava/lang/String;", jar + "!" + className)));
    std::set<std::string> out;
    for (jsize i = 0; lines && i < env->GetArrayLength(lines.get()); ++i) {
        const LocalRef<jstring> line(
            env, static_cast<jstring>(env->GetObjectArrayElement(lines.get(), i)));
        out.insert(utf8Of(env, line.get()));
    }
    return out;
}

std::string parameterDescriptor(const std::string& javaTypes) {
    JNIEnv* const env = velmora_test::mainEnv();
    const LocalRef<jstring> descriptor(
        env, static_cast<jstring>(reflect("parameterDescriptor",
                                          "(Ljava/lang/String;)Ljava/lang/String;", javaTypes)));
    return descriptor ? utf8Of(env, descriptor.get()) : "";
}

// The packaging file's keep rule for one class: its class name, and its
// members as written.
std::string sourceText(const std::string& pathInTree) {
    std::ifstream in(std::string(VELMORA_SOURCE_ROOT) + "/" + pathInTree, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text of `from` up to `to` in `text`, or "" when `from` is not there.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t begin = text.find(from);
    if (begin == std::string::npos) {
        return "";
    }
    const std::size_t end = text.find(to, begin + from.size());
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// Each quoted name in `text` that is followed, after a comma, by a quoted
// text: the method and descriptor arguments of a JNI lookup.
std::vector<std::pair<std::string, std::string>> quotedPairs(const std::string& text,
                                                             const std::string& after) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (std::size_t at = text.find(after); at != std::string::npos;
         at = text.find(after, at + 1)) {
        const std::size_t nameOpen = text.find('"', at);
        const std::size_t nameClose = text.find('"', nameOpen + 1);
        const std::size_t textOpen = text.find('"', nameClose + 1);
        const std::size_t textClose = text.find('"', textOpen + 1);
        if (textClose == std::string::npos) {
            break;
        }
        pairs.emplace_back(text.substr(nameOpen + 1, nameClose - nameOpen - 1),
                           text.substr(textOpen + 1, textClose - textOpen - 1));
    }
    return pairs;
}

std::set<std::string> requestNames() {
    std::set<std::string> names;
    velmora::wrapper::forEachRequest([&names](const auto& request) { names.insert(request.name); });
    return names;
}

std::set<std::string> requestsWithDescriptors() {
    std::set<std::string> requests;
    velmora::wrapper::forEachRequest([&requests](const auto& request) {
        requests.insert(std::string(request.name) + descriptorOf(request));
    });
    return requests;
}

struct KeepRule {
    std::string className;
    std::vector<std::string> members;
};

KeepRule keepRuleIn(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    KeepRule rule;
    std::istringstream lines(text.str());
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        const std::size_t start = line.find_first_not_of(" \t");
        line = start == std::string::npos ? "" : line.substr(start);
        if (!inside && line.rfind("-keep class ", 0) == 0) {
            rule.className = line.substr(12, line.find(' ', 12) - 12);
            inside = true;
        } else if (inside && line == "}") {
            inside = false;
        } else if (inside && !line.empty()) {
            rule.members.push_back(line);
        }
    }
    return rule;
}

TEST(WrapperContractTest, TheSandboxWrapperAndEveryDoubleHaveEveryRequestAndAnswer) {
    const std::pair<const char*, const char*> wrappers[] = {
        {"the sandbox store's wrapper", VELMORA_SANDBOX_STORE_JAR},
        {"the tests' plain double", VELMORA_PLAIN_DOUBLE_JAR},
        {"the load-race double", VELMORA_LOAD_RACE_DOUBLE_JAR},
        {"the robustness tests' counting double", VELMORA_COUNTING_DOUBLE_JAR},
    };
    for (const auto& [wrapper, jar] : wrappers) {
        const std::set<std::string> declared =
            methodsOf(jar, dotted(velmora::wrapper::classPath.text));
        for (const std::string& method : contractMethods()) {
            EXPECT_EQ(declared.count(method), 1u) << method << " missing from " << wrapper;
        }
    }
}

TEST(WrapperContractTest, TheKeepRulesKeepExactlyTheContractsRequestsAndItsNatives) {
    const KeepRule rule = keepRuleIn(VELMORA_PACKAGING_FILE);
    EXPECT_EQ(rule.className, dotted(velmora::wrapper::classPath.text));

    std::set<std::string> kept;
    bool nativesKept = false;
    const std::string prefix = "public static void ";
    for (const std::string& member : rule.members) {
        if (member == "static native &lt;methods&gt;;") {
            nativesKept = true;
        } else if (member.rfind(prefix, 0) == 0) {
            const std::size_t open = member.find('(');
            const std::size_t close = member.find(')');
            ASSERT_NE(close, std::string::npos) << member;
            const std::string name = member.substr(prefix.size(), open - prefix.size());
            kept.insert(name + parameterDescriptor(member.substr(open + 1, close - open - 1)) +
                        "V");
        } else {
            ADD_FAILURE() << "a keep rule outside the contract: " << member;
        }
    }
    EXPECT_EQ(kept, requestsWithDescriptors());
    EXPECT_TRUE(nativesKept) << "the native answer methods are not kept";
}

// The contract's other copies in the tree, held to it by their text: the
// README's table of the wrapper's methods and its native methods, the UPL
// check's list of the methods ProGuard keeps, the JNI benchmark's lookups.
TEST(WrapperContractTest, TheReadmeTheUplCheckAndTheBenchmarkNameTheContractsMethods) {
    const std::string readme = sourceText("README.md");
    const std::string table =
        between(readme, "Static methods it provides:", "Static native methods");
    ASSERT_FALSE(table.empty()) << "the README's table of the wrapper's methods is gone";
    std::set<std::string> rows;
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "| `static void ";
        if (line.rfind(prefix, 0) != 0) {
            continue;
        }
        const std::size_t open = line.find('(');
        const std::size_t descriptorOpen = line.find("| `", open);
        const std::size_t descriptorClose = line.find('`', descriptorOpen + 3);
        ASSERT_NE(descriptorClose, std::string::npos) << line;
        rows.insert(line.substr(prefix.size(), open - prefix.size()) +
                    line.substr(descriptorOpen + 3, descriptorClose - descriptorOpen - 3));
    }
    EXPECT_EQ(rows, requestsWithDescriptors()) << "the README's table of the wrapper's methods";
    const std::string natives = between(readme, "Static native methods", "\n\n");
    for (const velmora::wrapper::Answer& answer : velmora::wrapper::answers) {
        EXPECT_NE(natives.find("`" + std::string(answer.name) + "`"), std::string::npos)
            << "the README's native methods lack " << answer.name;
    }

    const std::string upl =
        between(sourceText("tests/engine/android/check_upl.py"), "WRAPPER_METHODS = [", "]");
    ASSERT_FALSE(upl.empty()) << "check_upl.py has no WRAPPER_METHODS";
    std::set<std::string> uplNames;
    for (std::size_t open = upl.find('"'); open != std::string::npos;
         open = upl.find('"', upl.find('"', open + 1) + 1)) {
        uplNames.insert(upl.substr(open + 1, upl.find('"', open + 1) - open - 1));
    }
    EXPECT_EQ(uplNames, requestNames()) << "WRAPPER_METHODS of check_upl.py";

    // Every static method the benchmark looks up on the wrapper is a request
    // of the contract, with its descriptor.
    const std::string bench = sourceText("bench/jni_roundtrip_bench.cpp");
    ASSERT_FALSE(bench.empty());
    std::size_t looked = 0;
    const std::set<std::string> requests = requestsWithDescriptors();
    for (const char* lookup : {"GetStaticMethodID(wrapperClass,", "GetStaticMethodID(wrapper,"}) {
        for (const auto& method : quotedPairs(bench, lookup)) {
            ++looked;
            EXPECT_EQ(requests.count(method.first + method.second), 1u)
                << "the benchmark looks up " << method.first << method.second
                << " on the wrapper, which the contract does not have";
        }
    }
    EXPECT_GT(looked, 0u) << "the benchmark's lookups on the wrapper were not found";
}

}  // namespace
