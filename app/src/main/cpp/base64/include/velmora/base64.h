#pragma once

// Base64 with the standard alphabet and "=" padding.
//
// Two uses. The store returns the pass-through parameter of startPayment in
// Base64, and the records decode it once, so a record's mPassThroughParam
// holds the text the game passed. That parameter travels as a UTF-8 text:
// a game with binary data encodes it with base64_encode before startPayment
// and decodes the record's field with base64_decode after.
//
// Both functions are plain, reentrant functions of their arguments: any
// thread may call them at any time. They never report an error; only running
// out of memory ends them early, with the standard allocation exception.

#include <cstddef>
#include <string>

#include "VelmoraIAPExport.h"

// The Base64 text of `length` bytes at `bytes`, padded to a multiple of four
// characters and without line breaks. `bytes` may be null when `length` is 0.
VELMORA_IAP_API std::string base64_encode(const unsigned char* bytes, unsigned int length);

// The bytes encoded by `text`, read up to its end, its first "=" or its first
// character outside the standard alphabet, whichever comes first; the rest is
// ignored. Padding is optional, and a trailing partial group gives the whole
// bytes its characters hold. The result may contain any byte value, zero
// included.
VELMORA_IAP_API std::string base64_decode(const std::string& text);
// The same for the `length` bytes at `text`.
VELMORA_IAP_API std::string base64_decode(const char* text, std::size_t length);
