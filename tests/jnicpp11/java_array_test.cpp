/*
 * Checks how an array handle describes itself, as a typed null and as the owner of a real Java
 * array. The signature is built from the element class path given to the handle, while the class
 * path of a real array comes from its run-time class.
 */
#include <gtest/gtest.h>

#include <string>

#include "jnicpp11_test_util.h"

namespace {

using jnicpp11::JavaArray;
using jnicpp11::JavaClass;
using jnicpp11::JavaObject;
using jnicpp11::Jni;

TEST(JavaArrayTest, TypeSignatureComesFromTheElementClassPath) {
    const struct {
        JavaArray<JavaObject> array;
        const char* elementClassPath;
        const char* signature;
    } cases[] = {
        {JavaArray<JavaObject>::null("java/lang/String"), "java/lang/String",
         "[Ljava/lang/String;"},
        {JavaArray<JavaObject>::null(""), "", "[L;"},
        {JavaArray<JavaObject>(nullptr), "", "[L;"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.signature);
        EXPECT_FALSE(row.array);
        EXPECT_EQ(row.array.getElementClassPath(), row.elementClassPath);
        EXPECT_EQ(row.array.getTypeSignature(), row.signature);
        // Code that holds the array as a plain JavaObject must get the array signature too, not
        // one of the form L...;.
        const JavaObject& asObject = row.array;
        EXPECT_EQ(asObject.getTypeSignature(), row.signature);
    }
}

TEST(JavaArrayTest, ArrayResultOwnsTheArrayAndKnowsItsRunTimeClass) {
    const JavaObject instance = JavaClass::getClass(velmora_test::kFixture).newObject();
    const JavaArray<JavaObject> array =
        instance.call("instanceArray", JavaArray<JavaObject>::null("java/lang/String"));
    ASSERT_TRUE(array);
    JNIEnv* env = Jni::getEnv();
    EXPECT_EQ(env->GetArrayLength(static_cast<jobjectArray>(array.getJObject())), 2);
    // The typed null passed to call describes the expected result, but its element path is not
    // carried over to the returned handle. The run-time class still names the element type.
    EXPECT_EQ(array.getElementClassPath(), "");
    EXPECT_EQ(array.getClassPath(), "[Ljava/lang/String;");

    const JavaClass string = JavaClass::getClass("java/lang/String");
    const JavaArray<JavaObject> typed(env->NewObjectArray(3, string.getJClass(), nullptr),
                                      "java/lang/String");
    EXPECT_EQ(typed.getTypeSignature(), "[Ljava/lang/String;");
    EXPECT_EQ(typed.getClassPath(), "[Ljava/lang/String;");
}

}  // namespace
