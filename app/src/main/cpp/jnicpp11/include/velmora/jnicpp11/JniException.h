// The JNI layer's failure text and its check for pending Java exceptions.
#pragma once

#include <jni.h>

#include <exception>
#include <string>

#include "VelmoraIAPExport.h"

namespace jnicpp11 {

// Carries a failure text; log() writes it to the system log at ERROR under
// the tag "JniCpp11". The layer never throws it, nor anything else: a failing
// operation makes one, logs it and returns a null, zero or empty result, so a
// caller has nothing to catch.
class VELMORA_IAP_API JniException : public std::exception {
  public:
    explicit JniException(const std::string& text);
    ~JniException() override;

    const char* what() const noexcept override;
    void log() const;

    // Has the VM describe a pending Java exception on env, then clears it.
    // Nothing is thrown. A null env is ignored.
    static void checkException(JNIEnv* env);

  private:
    std::string message;
};

}  // namespace jnicpp11
