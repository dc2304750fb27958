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
    std::set<std::string> requests;
    velmora::wrapper::forEachRequest([&requests](const auto& request) {
        requests.insert(std::string(request.name) + descriptorOf(request));
    });
    EXPECT_EQ(kept, requests);
    EXPECT_TRUE(nativesKept) << "the native answer methods are not kept";
}

}  // namespace
