// Base64 on arbitrary bytes: decoding any text is safe and bounded, and
// decoding the encoding of any bytes gives those bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base64.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // Four characters carry at most three bytes, whatever they are.
    const std::string decoded = base64_decode(input);
    if (decoded.size() * 4 > input.size() * 3) {
        std::abort();
    }

    const std::string encoded = base64_encode(data, static_cast<unsigned int>(size));
    if (encoded.size() != (size + 2) / 3 * 4) {
        std::abort();
    }
    if (base64_decode(encoded) != input) {
        std::abort();
    }
    return 0;
}
