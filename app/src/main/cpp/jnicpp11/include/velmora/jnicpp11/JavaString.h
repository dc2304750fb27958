// Conversion of native UTF-8 texts to Java Strings and back.
#pragma once

#include <jni.h>

#include <string>

#include "VelmoraIAPExport.h"
// The typed calls need this class complete: JavaObject.h leaves them to
// the end of this header.
#ifndef JNICPP11_DEFER_TYPED_CALLS
#define JNICPP11_DEFER_TYPED_CALLS
#define JNICPP11_JAVASTRING_H_DEFERS
#endif
#include "jnicpp11/JavaObject.h"

namespace jnicpp11 {

// A new Java String decoded from the UTF-8 bytes of utf8Text (embedded zero
// bytes included) by the String(byte[], "UTF-8") constructor, whatever the
// VM's default charset; bytes that are no UTF-8 become U+FFFD, as Java's
// decoder has them. "" through NewStringUTF. A handle holding null on
// failure or without an environment.
VELMORA_IAP_API JavaObject toJString(const std::string& utf8Text);

// The string's text in JNI's modified UTF-8 (U+0000 as C0 80, characters
// beyond U+FFFF as two encoded surrogates). defaultValue for a null string
// or when the characters cannot be had; the local reference is deleted only
// when deleteLocalRef is set and the text was read.
VELMORA_IAP_API std::string fromJString(jstring string, const std::string& defaultValue,
                                        bool deleteLocalRef);
// The same for the handle's reference, which the handle keeps owning.
VELMORA_IAP_API std::string fromJString(const JavaObject& string, const std::string& defaultValue);

}  // namespace jnicpp11

#ifdef JNICPP11_JAVASTRING_H_DEFERS
#undef JNICPP11_JAVASTRING_H_DEFERS
#undef JNICPP11_DEFER_TYPED_CALLS
#include "jnicpp11/internal/TypedCalls.h"  // IWYU pragma: export
#endif
