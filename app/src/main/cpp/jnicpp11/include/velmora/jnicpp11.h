// The JNI binding layer: the Java VM and each thread's environment, handles
// owning JNI references to classes, objects and object arrays, a scope guard
// for one local reference (LocalRef), descriptors derived from native types,
// typed calls and field reads, and the conversion of texts to and from Java
// Strings, a frame of local references of a call's own (LocalFrame), and a
// guard that sets the caller's pending Java exception aside for the length
// of a call. Include this header, not the ones behind
// it: the call templates are defined in jnicpp11/internal/TypedCalls.h.
//
// Failures never leave the layer as exceptions: they are reported by null,
// zero or empty results and a line in the system log (tag "JniCpp11"), and a
// Java exception left pending by a JNI step is printed and cleared.
#pragma once

#include "jnicpp11/AppClassLoader.h"
#include "jnicpp11/Args.h"
#include "jnicpp11/EnvUtil.h"
#include "jnicpp11/JavaArray.h"
#include "jnicpp11/JavaClass.h"
#include "jnicpp11/JavaObject.h"
#include "jnicpp11/JavaString.h"
#include "jnicpp11/Jni.h"
#include "jnicpp11/JniException.h"
#include "jnicpp11/LocalFrame.h"
#include "jnicpp11/LocalRef.h"
#include "jnicpp11/MethodSignature.h"
#include "jnicpp11/PendingExceptionGuard.h"
#include "jnicpp11/TypeSignature.h"
#include "jnicpp11/internal/TypedCalls.h"
