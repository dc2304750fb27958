/*
 * Builds the test bytes, turns them into Base64 text for the payment, and compares what the
 * decoded field gives back with the bytes sent.
 */
#include "PassThrough.h"

#include <velmora/base64.h>

namespace sandbox {

std::string passThroughBytes() {
    std::string bytes;
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // never end.
    for (int value = 0; value < 256; ++value) {
        bytes += static_cast<char>(value);
    }
    return bytes;
}

std::string passThroughParameter(const std::string& bytes) {
    return base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned int>(bytes.size()));
}

void reportPassThrough(Transcript& transcript, const std::string& field,
                       const std::string& sentBytes) {
    if (field.empty()) {
        return;
    }
    const std::string bytes = base64_decode(field);
    const std::string size = std::to_string(bytes.size()) + " bytes";
    transcript.line(bytes == sentBytes ? "pass-through: " + size + " back, byte-exact"
                                       : "pass-through: " + size + " back, not the bytes sent");
}

}  // namespace sandbox
