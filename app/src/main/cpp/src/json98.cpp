#include "json98.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace json98 {

// Never destroyed: answers delivered during process exit still read it. Built
// in static storage rather than on the heap, so that a module unloaded and
// loaded again (the engine's) leaves no allocation behind each time.
namespace {
alignas(Json) unsigned char nulJsonStorage[sizeof(Json)];
}  // namespace
const Json& Json::nul_json = *new (nulJsonStorage) Json();

// The parser's and the array growth's way into the record: builds values in
// place and relocates them by swapping, since Json has no move operations and
// every copy would be deep.
class JsonBuilder {
  public:
    static void reset(Json& j) {
        j.number = 0.0;
        j.text.clear();
        j.items.clear();
        j.members.clear();
        j.kind = Json::TYPE_NULL;
    }

    static void take(Json& to, Json& from) {
        to.number = from.number;
        to.text.swap(from.text);
        to.items.swap(from.items);
        to.members.swap(from.members);
        to.kind = from.kind;
        to.valid = from.valid;
    }

    // Resizes to size with nulls; elements are relocated, not copied. A size
    // no vector can hold makes reserve report the length or allocation error.
    static void grow(std::vector<Json>& items, size_t size) {
        if (size > items.capacity()) {
            const size_t limit = items.max_size();
            size_t capacity = items.capacity() < limit / 2 ? items.capacity() * 2 : limit;
            if (capacity < size) {
                capacity = size;
            }
            if (capacity < 4) {
                capacity = 4;
            }
            std::vector<Json> bigger;
            bigger.reserve(capacity);
            for (size_t i = 0; i < items.size(); ++i) {
                bigger.emplace_back();
                take(bigger.back(), items[i]);
            }
            items.swap(bigger);
        }
        items.resize(size);
    }

    static Json& append(std::vector<Json>& items) {
        grow(items, items.size() + 1);
        return items.back();
    }

    static void set_number(Json& j, double d) {
        j.number = d;
        j.kind = Json::TYPE_NUMBER;
    }

    static std::string& make_string(Json& j) {
        j.kind = Json::TYPE_STRING;
        return j.text;
    }

    static std::vector<Json>& make_array(Json& j) {
        j.kind = Json::TYPE_ARRAY;
        return j.items;
    }

    static std::map<std::string, Json>& make_object(Json& j) {
        j.kind = Json::TYPE_OBJECT;
        return j.members;
    }
};

namespace {

const int max_depth = 100;

// Truncates toward zero. NaN and values whose truncation T cannot hold give
// T's minimum, the same answer the hardware conversion gives on x86.
template <typename T>
T truncate_to(double d) {
    const double lowest = static_cast<double>(std::numeric_limits<T>::min());
    // For a 64-bit T, lowest - 1.0 rounds to lowest; lowest itself maps to the
    // minimum on either branch.
    if (d > lowest - 1.0 && d < -lowest) {
        return static_cast<T>(d);
    }
    return std::numeric_limits<T>::min();
}

float to_float(double d) {
    // Halfway between the largest float and 2^128: from here on the nearest
    // float is an infinity (the tie goes to it, as its mantissa is even).
    const double overflow =
        static_cast<double>(std::numeric_limits<float>::max()) + std::ldexp(1.0, 103);
    if (d >= overflow) {
        return std::numeric_limits<float>::infinity();
    }
    if (d <= -overflow) {
        return -std::numeric_limits<float>::infinity();
    }
    if (d != d) {
        return std::numeric_limits<float>::quiet_NaN();
    }
    return static_cast<float>(d);
}

// The boolean lives in the slot's first byte; the other seven stay as they are.
bool read_bool(const double& slot) {
    unsigned char b;
    std::memcpy(&b, &slot, 1);
    return b != 0;
}

void write_bool(double& slot, bool v) {
    const unsigned char b = v ? 1 : 0;
    std::memcpy(&slot, &b, 1);
}

[[noreturn]] void check_failed(const char* condition) {
    std::fprintf(stderr, "json98: check failed: %s\n", condition);
    std::abort();
}

bool in_range(long x, long lower, long upper) {
    return x >= lower && x <= upper;
}

int hex_value(char c) {
    if (in_range(c, '0', '9')) {
        return c - '0';
    }
    if (in_range(c, 'a', 'f')) {
        return c - 'a' + 10;
    }
    if (in_range(c, 'A', 'F')) {
        return c - 'A' + 10;
    }
    return -1;
}

// Offending bytes are rendered by their signed value whatever the signedness
// of char on the target (it is unsigned on ARM).
std::string esc(char c) {
    const int value = static_cast<signed char>(c);
    char buf[16];
    if (value >= 0x20 && value <= 0x7f) {
        std::snprintf(buf, sizeof buf, "'%c' (%d)", c, value);
    } else {
        std::snprintf(buf, sizeof buf, "(%d)", value);
    }
    return buf;
}

void encode_utf8(long cp, std::string& out) {
    if (cp < 0) {
        return;
    }
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads a validated number text to the nearest float, as sscanf's "%f" does.
// strtof honours the locale's decimal point, so the full stop is swapped for
// it: a game that sets a locale with a decimal comma still reads 0.99.
float read_float(const char* text, size_t length) {
    const char* point = std::localeconv()->decimal_point;
    if (point == nullptr || *point == '\0') {
        point = ".";
    }
    std::string buffer;
    buffer.reserve(length + 8);
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == '.') {
            buffer += point;
        } else {
            buffer += text[i];
        }
    }
    // Overflow and underflow set ERANGE; that is no business of the caller.
    const int saved_errno = errno;
    const float value = std::strtof(buffer.c_str(), nullptr);
    errno = saved_errno;
    return value;
}

// Recursive descent over the bytes of one text. Values are built in place in
// the caller's Json: nothing is returned by value, and no level copies its
// children.
class JsonParser {
  public:
    explicit JsonParser(const std::string& in) : input(in), pos(0), has_failed(false) {}

    size_t position() const { return pos; }
    bool failed() const { return has_failed; }

    void consume_whitespace() {
        while (pos < input.size()) {
            const char c = input[pos];
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t') {
                return;
            }
            ++pos;
        }
    }

    // out is a fresh null value on entry and holds the result afterwards: the
    // value, a string value with the failure message, or null.
    void parse_json(Json& out, int depth) {
        // The limit bounds the stack: each level is one recursion.
        if (depth > max_depth) {
            fail_into(out, "exceeded maximum nesting depth");
            return;
        }
        const char ch = get_next_token();
        if (has_failed) {
            return;
        }
        if (ch == '-' || in_range(ch, '0', '9')) {
            --pos;
            parse_number(out);
        } else if (ch == 't') {
            expect("true", Json(true), out);
        } else if (ch == 'f') {
            expect("false", Json(false), out);
        } else if (ch == 'n') {
            expect("null", Json(), out);
        } else if (ch == '"') {
            // A failed string holds its message; the parent sees has_failed.
            parse_string(JsonBuilder::make_string(out));
        } else if (ch == '{') {
            parse_object(out, depth);
        } else if (ch == '[') {
            parse_array(out, depth);
        } else {
            fail_into(out, "expected value, got " + esc(ch));
        }
    }

  private:
    std::string fail(const std::string& msg) {
        has_failed = true;
        return msg;
    }

    char fail(const std::string&, char value) {
        has_failed = true;
        return value;
    }

    void fail_into(Json& out, const std::string& msg) {
        JsonBuilder::reset(out);
        JsonBuilder::make_string(out) = fail(msg);
    }

    // At the end of the text this fails but still hands back the NUL byte,
    // which the punctuation tests then report as "(0)".
    char get_next_token() {
        consume_whitespace();
        if (pos == input.size()) {
            return fail("unexpected end of input", '\0');
        }
        return input[pos++];
    }

    void expect(const char* expected, const Json& res, Json& out) {
        const size_t i = pos;
        // The literal's first byte has always been consumed.
        if (i == 0) {
            check_failed("i != 0");
        }
        pos = i - 1;
        const size_t length = std::strlen(expected);
        if (input.compare(pos, length, expected) == 0) {
            pos += length;
            out = res;
            return;
        }
        fail_into(out, std::string("parse error: expected ") + expected + ", got " +
                           input.substr(pos, length));
    }

    void parse_object(Json& out, int depth) {
        std::map<std::string, Json>& members = JsonBuilder::make_object(out);
        char ch = get_next_token();
        if (ch == '}') {
            return;
        }
        std::string key;
        for (;;) {
            if (ch != '"') {
                fail_into(out, "expected '\"' in object, got " + esc(ch));
                return;
            }
            key.clear();
            parse_string(key);
            if (has_failed) {
                JsonBuilder::reset(out);
                return;
            }
            ch = get_next_token();
            if (ch != ':') {
                fail_into(out, "expected ':' in object, got " + esc(ch));
                return;
            }
            std::map<std::string, Json>::iterator slot = members.lower_bound(key);
            if (slot != members.end() && slot->first == key) {
                // The last duplicate wins as a whole new value.
                JsonBuilder::reset(slot->second);
            } else {
                slot = members.emplace_hint(slot, key, Json());
            }
            parse_json(slot->second, depth + 1);
            if (has_failed) {
                JsonBuilder::reset(out);
                return;
            }
            ch = get_next_token();
            if (ch == '}') {
                return;
            }
            if (ch != ',') {
                fail_into(out, "expected ',' in object, got " + esc(ch));
                return;
            }
            ch = get_next_token();
        }
    }

    void parse_array(Json& out, int depth) {
        std::vector<Json>& items = JsonBuilder::make_array(out);
        char ch = get_next_token();
        if (ch == ']') {
            return;
        }
        for (;;) {
            // The token just read is the element's first byte. At the end of
            // the text this re-reads the last byte, and the element is null.
            --pos;
            parse_json(JsonBuilder::append(items), depth + 1);
            if (has_failed) {
                JsonBuilder::reset(out);
                return;
            }
            ch = get_next_token();
            if (ch == ']') {
                return;
            }
            if (ch != ',') {
                fail_into(out, "expected ',' in list, got " + esc(ch));
                return;
            }
            get_next_token();
        }
    }

    // input[input.size()] is the NUL byte, which ends every digit run.
    void parse_number(Json& out) {
        const size_t start = pos;
        if (input[pos] == '-') {
            ++pos;
        }
        if (input[pos] == '0') {
            ++pos;
            if (in_range(input[pos], '0', '9')) {
                fail_into(out, "leading 0s not permitted in numbers");
                return;
            }
        } else if (in_range(input[pos], '1', '9')) {
            ++pos;
            while (in_range(input[pos], '0', '9')) {
                ++pos;
            }
        } else {
            fail_into(out, "invalid " + esc(input[pos]) + " in number");
            return;
        }

        if (input[pos] != '.' && input[pos] != 'e' && input[pos] != 'E' && pos - start <= 15) {
            // At most 15 digits: exact in a double's 53-bit mantissa.
            size_t i = start;
            const bool negative = input[i] == '-';
            if (negative) {
                ++i;
            }
            std::uint64_t magnitude = 0;
            for (; i < pos; ++i) {
                magnitude = magnitude * 10 + static_cast<std::uint64_t>(input[i] - '0');
            }
            const double value = static_cast<double>(magnitude);
            JsonBuilder::set_number(out, negative ? -value : value);
            return;
        }

        if (input[pos] == '.') {
            ++pos;
            if (!in_range(input[pos], '0', '9')) {
                fail_into(out, "at least one digit required in fractional part");
                return;
            }
            while (in_range(input[pos], '0', '9')) {
                ++pos;
            }
        }
        if (input[pos] == 'e' || input[pos] == 'E') {
            ++pos;
            if (input[pos] == '+' || input[pos] == '-') {
                ++pos;
            }
            if (!in_range(input[pos], '0', '9')) {
                fail_into(out, "at least one digit required in exponent");
                return;
            }
            while (in_range(input[pos], '0', '9')) {
                ++pos;
            }
        }
        JsonBuilder::set_number(out,
                                static_cast<double>(read_float(input.data() + start, pos - start)));
    }

    // The body after the opening quote, decoded into out; on failure out holds
    // the failure message instead.
    void parse_string(std::string& out) {
        // A \u code point waits here until the next byte shows whether it is
        // the first half of a surrogate pair.
        long pending_code_point = -1;
        const size_t size = input.size();
        for (;;) {
            if (pos == size) {
                out = fail("unexpected end of input in string");
                return;
            }
            char ch = input[pos++];
            if (ch == '"') {
                encode_utf8(pending_code_point, out);
                return;
            }
            if (in_range(ch, 0, 0x1f)) {
                out = fail("unescaped " + esc(ch) + " in string");
                return;
            }
            if (ch != '\\') {
                encode_utf8(pending_code_point, out);
                pending_code_point = -1;
                // Copy the whole run of plain bytes at once.
                const size_t run_start = pos - 1;
                while (pos < size) {
                    const char c = input[pos];
                    if (c == '"' || c == '\\' || in_range(c, 0, 0x1f)) {
                        break;
                    }
                    ++pos;
                }
                out.append(input, run_start, pos - run_start);
                continue;
            }
            if (pos == size) {
                out = fail("unexpected end of input in string");
                return;
            }
            ch = input[pos++];
            if (ch == 'u') {
                long cp = 0;
                bool hex = pos + 4 <= size;
                for (size_t k = 0; hex && k < 4; ++k) {
                    const int digit = hex_value(input[pos + k]);
                    hex = digit >= 0;
                    cp = cp * 16 + digit;
                }
                if (!hex) {
                    out = fail("bad \\u escape: " + input.substr(pos, 4));
                    return;
                }
                if (in_range(pending_code_point, 0xD800, 0xDBFF) && in_range(cp, 0xDC00, 0xDFFF)) {
                    encode_utf8((((pending_code_point - 0xD800) << 10) | (cp - 0xDC00)) + 0x10000,
                                out);
                    pending_code_point = -1;
                } else {
                    encode_utf8(pending_code_point, out);
                    pending_code_point = cp;
                }
                pos += 4;
                continue;
            }
            encode_utf8(pending_code_point, out);
            pending_code_point = -1;
            switch (ch) {
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case '"':
                case '\\':
                case '/':
                    out += ch;
                    break;
                default:
                    out = fail("invalid escape character " + esc(ch));
                    return;
            }
        }
    }

    const std::string& input;
    size_t pos;
    bool has_failed;
};

void append_decimal(std::uint64_t v, std::string& out) {
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) {
        out += digits[--n];
    }
}

// The decimal digits of mantissa * 2^exponent, at most 2^128.
void append_big_decimal(std::uint32_t mantissa, int exponent, std::string& out) {
    std::uint32_t limbs[5] = {0, 0, 0, 0, 0};
    const std::uint64_t shifted = static_cast<std::uint64_t>(mantissa) << (exponent % 32);
    limbs[exponent / 32] = static_cast<std::uint32_t>(shifted);
    limbs[exponent / 32 + 1] = static_cast<std::uint32_t>(shifted >> 32);

    std::uint32_t groups[6];
    int count = 0;
    int top = 4;
    for (;;) {
        std::uint64_t rem = 0;
        for (int i = top; i >= 0; --i) {
            const std::uint64_t cur = (rem << 32) | limbs[i];
            limbs[i] = static_cast<std::uint32_t>(cur / 1000000000);
            rem = cur % 1000000000;
        }
        groups[count++] = static_cast<std::uint32_t>(rem);
        while (top > 0 && limbs[top] == 0) {
            --top;
        }
        if (top == 0 && limbs[0] == 0) {
            break;
        }
    }
    append_decimal(groups[--count], out);
    while (count > 0) {
        const std::uint32_t group = groups[--count];
        for (std::uint32_t scale = 100000000; scale != 0; scale /= 10) {
            out += static_cast<char>('0' + group / scale % 10);
        }
    }
}

// printf's "%f" of a float widened to double, done exactly here so that the
// text is the same on every C runtime and in every locale: fixed notation,
// six decimals, ties rounded to even, a sign for negative zero.
void append_number(float f, std::string& out) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    const int exponent_field = static_cast<int>((bits >> 23) & 0xFF);
    std::uint32_t mantissa = bits & 0x7FFFFF;
    if (exponent_field == 0xFF) {
        // Infinity and NaN have no JSON text.
        out += "null";
        return;
    }
    int exponent = -149;
    if (exponent_field != 0) {
        mantissa |= 0x800000;
        exponent = exponent_field - 150;
    }
    if (bits >> 31) {
        out += '-';
    }
    if (exponent >= 0) {
        append_big_decimal(mantissa, exponent, out);
        out += ".000000";
        return;
    }
    // mantissa * 10^6 / 2^shift, rounded; mantissa * 10^6 is below 2^44.
    const int shift = -exponent;
    const std::uint64_t scaled = static_cast<std::uint64_t>(mantissa) * 1000000;
    std::uint64_t micros = 0;
    if (shift < 64) {
        micros = scaled >> shift;
        const std::uint64_t rem = scaled & ((std::uint64_t(1) << shift) - 1);
        const std::uint64_t half = std::uint64_t(1) << (shift - 1);
        if (rem > half || (rem == half && (micros & 1) != 0)) {
            ++micros;
        }
    }
    append_decimal(micros / 1000000, out);
    out += '.';
    const std::uint64_t fraction = micros % 1000000;
    for (std::uint64_t scale = 100000; scale != 0; scale /= 10) {
        out += static_cast<char>('0' + fraction / scale % 10);
    }
}

void encode_into(const std::string& s, std::string& out) {
    out += '"';
    const size_t size = s.size();
    for (size_t i = 0; i < size; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else if (c == 0xE2 && i + 2 < size &&
                           static_cast<unsigned char>(s[i + 1]) == 0x80 &&
                           (static_cast<unsigned char>(s[i + 2]) == 0xA8 ||
                            static_cast<unsigned char>(s[i + 2]) == 0xA9)) {
                    // Line and paragraph separators end lines in JavaScript.
                    out += static_cast<unsigned char>(s[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
                    i += 2;
                } else {
                    out += s[i];
                }
        }
    }
    out += '"';
}

// One output buffer for the whole tree.
void dump_into(const Json& v, std::string& out) {
    switch (v.type()) {
        case Json::TYPE_NULL:
            out += "null";
            break;
        case Json::TYPE_INT:
            out += std::to_string(v.int_value());
            break;
        case Json::TYPE_NUMBER:
            append_number(v.float_value(), out);
            break;
        case Json::TYPE_BOOL:
            out += v.bool_value() ? "true" : "false";
            break;
        case Json::TYPE_STRING:
            encode_into(v.string_value(), out);
            break;
        case Json::TYPE_ARRAY: {
            out += '[';
            const std::vector<Json>& items = v.array_items();
            for (size_t i = 0; i < items.size(); ++i) {
                if (i != 0) {
                    out += ',';
                }
                dump_into(items[i], out);
            }
            out += ']';
            break;
        }
        case Json::TYPE_OBJECT: {
            out += '{';
            const std::map<std::string, Json>& members = v.object_items();
            for (std::map<std::string, Json>::const_iterator it = members.begin();
                 it != members.end(); ++it) {
                if (it != members.begin()) {
                    out += ',';
                }
                encode_into(it->first, out);
                out += ':';
                dump_into(it->second, out);
            }
            out += '}';
            break;
        }
    }
}

}  // namespace

Json::Json() : number(0.0), kind(TYPE_NULL), valid(true) {}

Json::Json(bool b) : number(0.0), kind(TYPE_BOOL), valid(true) {
    write_bool(number, b);
}

Json::Json(double d) : number(d), kind(TYPE_NUMBER), valid(true) {}

Json::Json(const std::string& s) : number(0.0), text(s), kind(TYPE_STRING), valid(true) {}

Json::Json(const std::vector<Json>& a) : number(0.0), items(a), kind(TYPE_ARRAY), valid(true) {}

Json::Json(const std::map<std::string, Json>& o)
    : number(0.0), members(o), kind(TYPE_OBJECT), valid(true) {}

Json::Json(const Json& other) : Json() {
    *this = other;
}

Json::Json(const std::string& in, parse_tag) : Json() {
    JsonParser parser(in);
    parser.parse_json(*this, 0);
    parser.consume_whitespace();
    if (parser.failed() || parser.position() != in.size()) {
        valid = false;
    }
}

Json& Json::operator=(const Json& other) {
    // other may live inside this value: take its kind first, and copy each
    // container before the old one (and other with it) goes.
    const ValueType k = other.kind;
    switch (k) {
        case TYPE_INT:
        case TYPE_NUMBER:
            number = other.number;
            break;
        case TYPE_BOOL: {
            unsigned char b;
            std::memcpy(&b, &other.number, 1);
            std::memcpy(&number, &b, 1);
            break;
        }
        case TYPE_STRING:
            text = other.text;
            break;
        case TYPE_ARRAY: {
            std::vector<Json> copy(other.items);
            items.swap(copy);
            break;
        }
        case TYPE_OBJECT: {
            std::map<std::string, Json> copy(other.members);
            members.swap(copy);
            break;
        }
        case TYPE_NULL:
            break;
    }
    kind = k;
    return *this;
}

Json::~Json() {}

int Json::int_value() const {
    return truncate_to<int>(number);
}

long Json::long_value() const {
    return truncate_to<long>(number);
}

bool Json::bool_value() const {
    return read_bool(number);
}

float Json::float_value() const {
    return to_float(number);
}

double Json::double_value() const {
    return number;
}

const std::string& Json::string_value() const {
    return text;
}

const std::vector<Json>& Json::array_items() const {
    return items;
}

const std::map<std::string, Json>& Json::object_items() const {
    return members;
}

int Json::int_value(int d) const {
    return is_null() ? d : int_value();
}

long Json::long_value(long d) const {
    return is_null() ? d : long_value();
}

bool Json::bool_value(bool d) const {
    return is_null() ? d : bool_value();
}

float Json::float_value(float d) const {
    return is_null() ? d : float_value();
}

double Json::double_value(double d) const {
    return is_null() ? d : double_value();
}

const std::string& Json::string_value(const std::string& d) const {
    return is_null() ? d : text;
}

const Json& Json::operator[](const std::string& key) const {
    const std::map<std::string, Json>::const_iterator it = members.find(key);
    return it == members.end() ? nul_json : it->second;
}

Json& Json::operator[](const std::string& key) {
    if (kind == TYPE_NULL) {
        kind = TYPE_OBJECT;
    }
    return members[key];
}

const Json& Json::operator[](size_t i) const {
    return i < items.size() ? items[i] : nul_json;
}

Json& Json::operator[](size_t i) {
    if (i >= items.size()) {
        JsonBuilder::grow(items, i < items.max_size() ? i + 1 : i);
    }
    return items[i];
}

const Json& Json::JsonAtPath(const std::string& path) const {
    if (path.empty()) {
        return nul_json;
    }
    const Json* current = this;
    size_t begin = 0;
    for (;;) {
        const size_t slash = path.find('/', begin);
        if (slash == std::string::npos) {
            return (*current)[path.substr(begin)];
        }
        const Json& next = (*current)[path.substr(begin, slash - begin)];
        if (next.type() == TYPE_NULL) {
            return nul_json;
        }
        current = &next;
        begin = slash + 1;
    }
}

Json Json::parse(const std::string& in) {
    return Json(in, parse_tag());
}

std::string Json::dump() const {
    std::string out;
    dump_into(*this, out);
    return out;
}

std::string encode(const std::string& s) {
    std::string out;
    encode_into(s, out);
    return out;
}

}  // namespace json98
