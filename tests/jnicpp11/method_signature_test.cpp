/*
 * Checks how JNI method descriptors are assembled from C++ argument types. get takes a sample of
 * the result type first, getVoid takes arguments only, and getSigned takes the result descriptor
 * as text.
 */
#include "jnicpp11.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

using jnicpp11::MethodSignature;

TEST(MethodSignatureTest, DescriptorsOfTheSystemsCallsAreDerivedFromTheArgumentTypes) {
    const std::string text = "abc";
    // Values don't matter, only static types do: a null jbyteArray still gives [B, and the
    // comparison of two characters is a bool and gives Z. In the row starting with 0L, that value
    // is the result J and the other four give C, B, S and Z.
    const struct {
        std::string derived;
        const char* expected;
    } cases[] = {
        {MethodSignature::getVoid(1), "(I)V"},
        {MethodSignature::getVoid(text), "(Ljava/lang/String;)V"},
        {MethodSignature::getVoid(text, text, true), "(Ljava/lang/String;Ljava/lang/String;Z)V"},
        {MethodSignature::get(std::string()), "()Ljava/lang/String;"},
        {MethodSignature::getVoid(static_cast<jbyteArray>(nullptr)), "([B)V"},
        {MethodSignature::getSigned("V"), "()V"},
        {MethodSignature::getVoid(), "()V"},
        {MethodSignature::getSigned("I", 1L, 2.0, 3.0f, 'a' == 'a'), "(JDFZ)I"},
        {MethodSignature::get(0L, static_cast<unsigned short>(1), static_cast<signed char>(2),
                              static_cast<short>(3), static_cast<unsigned char>(4)),
         "(CBSZ)J"},
        {MethodSignature::get(static_cast<jobject>(nullptr), static_cast<jstring>(nullptr)),
         "(Ljava/lang/String;)Ljava/lang/Object;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.derived, c.expected);
    }
}

TEST(MethodSignatureTest, BuildAppendsArgumentDescriptorsInOrderAndNothingForNone) {
    std::ostringstream out;
    // Text already in the stream must survive, and the call without arguments must add nothing
    // after it.
    out << '>';
    MethodSignature::build(out);
    MethodSignature::build(out, 1, std::string(), 2.0);
    EXPECT_EQ(out.str(), ">ILjava/lang/String;D");
}

}  // namespace
