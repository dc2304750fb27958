// The JSON parser on arbitrary text, and the serializer on whatever it built.
// Whatever parse() returns, valid or not, dump() must write JSON that parses
// cleanly, and one round trip must reach a fixed point: strings, keys and
// structure survive exactly, and numbers already carry the float rounding and
// six decimals of the written form.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "json98.h"

namespace {

void fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s\n  dump: %s\n", what, text.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    const json98::Json first = json98::Json::parse(input);
    const std::string text = first.dump();

    const json98::Json second = json98::Json::parse(text);
    if (!second.is_valid()) {
        fail("dump() wrote text that does not parse", text);
    }
    if (second.dump() != text) {
        fail("dump() after a round trip differs", text);
    }
    return 0;
}
