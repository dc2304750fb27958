/*
 * Checks the mapping from C++ types to JNI type descriptors. Most of it is verified by
 * static_assert, so a wrong entry stops the build instead of failing a test; the run-time test
 * covers the form that takes a value.
 */
#include "jnicpp11.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

using jnicpp11::TypeSignature;

// Compares the text through string_view, since == on two character pointers would compare
// addresses.
constexpr bool is(const char* descriptor, std::string_view expected) {
    return std::string_view(descriptor) == expected;
}

static_assert(is(TypeSignature::descriptor<bool>(), "Z"));
// unsigned char is the type behind jboolean, so it maps to Z, while signed char is the byte type
// B.
static_assert(is(TypeSignature::descriptor<unsigned char>(), "Z"));
static_assert(is(TypeSignature::descriptor<signed char>(), "B"));
static_assert(is(TypeSignature::descriptor<unsigned short>(), "C"));
static_assert(is(TypeSignature::descriptor<short>(), "S"));
static_assert(is(TypeSignature::descriptor<int>(), "I"));
static_assert(is(TypeSignature::descriptor<unsigned int>(), "I"));
// long selects Java's 64-bit J even on targets where the C++ type has 32 bits.
static_assert(is(TypeSignature::descriptor<long>(), "J"));
static_assert(is(TypeSignature::descriptor<float>(), "F"));
static_assert(is(TypeSignature::descriptor<double>(), "D"));
static_assert(is(TypeSignature::descriptor<void>(), "V"));
static_assert(is(TypeSignature::descriptor<std::string>(), "Ljava/lang/String;"));
// The same descriptor as std::string, so either type selects the same Java overload.
static_assert(is(TypeSignature::descriptor<jstring>(), "Ljava/lang/String;"));
static_assert(is(TypeSignature::descriptor<jobject>(), "Ljava/lang/Object;"));
static_assert(is(TypeSignature::descriptor<jbooleanArray>(), "[Z"));
static_assert(is(TypeSignature::descriptor<jbyteArray>(), "[B"));
static_assert(is(TypeSignature::descriptor<jcharArray>(), "[C"));
static_assert(is(TypeSignature::descriptor<jshortArray>(), "[S"));
static_assert(is(TypeSignature::descriptor<jintArray>(), "[I"));
static_assert(is(TypeSignature::descriptor<jlongArray>(), "[J"));
static_assert(is(TypeSignature::descriptor<jfloatArray>(), "[F"));
static_assert(is(TypeSignature::descriptor<jdoubleArray>(), "[D"));

// The JNI typedefs land on the same entries as the native types they alias.
static_assert(is(TypeSignature::descriptor<jboolean>(), "Z"));
static_assert(is(TypeSignature::descriptor<jbyte>(), "B"));
static_assert(is(TypeSignature::descriptor<jchar>(), "C"));
static_assert(is(TypeSignature::descriptor<jint>(), "I"));

TEST(TypeSignatureTest, ValueFormGivesTheDescriptorOfTheValuesType) {
    EXPECT_EQ(TypeSignature::get(std::string("ignored")), "Ljava/lang/String;");
    EXPECT_EQ(TypeSignature::get(7u), "I");
    EXPECT_EQ(TypeSignature::get(7L), "J");
    // A null pointer is enough, because the descriptor depends on the static type and the array is
    // not touched.
    EXPECT_EQ(TypeSignature::get(static_cast<jlongArray>(nullptr)), "[J");
    // void has no values, so the type can only be given as a template argument.
    EXPECT_EQ(TypeSignature::get<void>(), "V");
}

}  // namespace
