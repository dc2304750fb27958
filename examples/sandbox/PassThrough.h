#pragma once

#include <string>

#include "Transcript.h"

namespace sandbox {

// Binary data carried through a payment. The pass-through parameter travels
// as a UTF-8 text (bytes that are not UTF-8 would reach the store as U+FFFD),
// so the game sends its bytes in Base64 and decodes the record's field when
// the payment comes back.

// The demo's binary data: all 256 byte values, a stand-in for what a game
// would carry (a save-slot key, a signed ticket).
std::string passThroughBytes();

// The parameter for startPayment: `bytes` in Base64.
std::string passThroughParameter(const std::string& bytes);

// Decodes a record's mPassThroughParam and says on the transcript whether it
// gives back `sentBytes` byte-exact. An empty field (a failed payment) says
// nothing.
void reportPassThrough(Transcript& transcript, const std::string& field,
                       const std::string& sentBytes);

}  // namespace sandbox
