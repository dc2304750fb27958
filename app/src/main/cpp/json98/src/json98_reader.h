#pragma once

// json98's grammar: one reader of JSON text that reports what it reads to a
// handler. Json::parse builds its tree with one handler; the bridge builds
// its records straight from the text with another. Internal: not for callers
// of json98.h.
//
// A handler says where each value goes by a Slot of its own choosing, and
// receives every value read into a slot exactly once:
//
//   typedef ... Slot, Object, Array;           // cheap to copy
//   void null_value(Slot);
//   void bool_value(Slot, bool);
//   void number_value(Slot, double);           // see json98_decimal.h
//   void string_value(Slot, const char* data, std::size_t size);
//   Object begin_object(Slot);
//   Slot member(Object&, const char* key, std::size_t size);
//   Array begin_array(Slot);
//   Slot element(Array&);
//   void fail(Slot, const std::string& message);  // the value itself failed
//   void abandon(Slot);                           // a value inside it failed
//
// The decoded bytes of a string or key are valid only during the call that
// hands them over. After a failure nothing more is reported, and the
// containers around the failed value are abandoned from the inside out.

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "json98_decimal.h"
#include "json98_scan.h"

namespace json98 {
namespace reading {

// The limit bounds the reader's stack: each level is one recursion.
const int max_depth = 100;

// The largest lent buffer for strings with escapes that a reader gives back
// grown.
const std::size_t kept_scratch_capacity = 64 * 1024;

[[noreturn]] inline void check_failed(const char* condition) {
    std::fprintf(stderr, "json98: check failed: %s\n", condition);
    std::abort();
}

inline bool in_range(long x, long lower, long upper) {
    return x >= lower && x <= upper;
}

inline int hex_value(char c) {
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
inline std::string esc(char c) {
    const int value = static_cast<signed char>(c);
    char buf[16];
    if (value >= 0x20 && value <= 0x7f) {
        std::snprintf(buf, sizeof buf, "'%c' (%d)", c, value);
    } else {
        std::snprintf(buf, sizeof buf, "(%d)", value);
    }
    return buf;
}

inline void encode_utf8(long cp, std::string& out) {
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

}  // namespace reading

// Recursive descent over the bytes of one text; input[input.size()] is the
// string's terminating NUL, which ends every digit run.
template <typename Handler>
class JsonReader {
  public:
    typedef typename Handler::Slot Slot;

    // A caller that reads many texts on one thread may lend a buffer for
    // the strings with escapes (kept), whose capacity then serves the next
    // text too; the reader takes it for its lifetime and gives it back.
    JsonReader(const std::string& in, Handler& to, std::string* kept = nullptr)
        : input(in), handler(to), pos(0), has_failed(false), lender(kept) {
        if (lender != nullptr) {
            scratch.swap(*lender);
        }
    }

    ~JsonReader() {
        // Unless one huge string grew it.
        if (lender != nullptr && scratch.capacity() <= reading::kept_scratch_capacity) {
            scratch.clear();
            lender->swap(scratch);
        }
    }

    JsonReader(const JsonReader&) = delete;
    JsonReader& operator=(const JsonReader&) = delete;

    std::size_t position() const { return pos; }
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

    void read_value(Slot slot, int depth) {
        if (depth > reading::max_depth) {
            fail(slot, "exceeded maximum nesting depth");
            return;
        }
        const char ch = get_next_token();
        if (has_failed) {
            return;
        }
        if (ch == '-' || reading::in_range(ch, '0', '9')) {
            --pos;
            read_number(slot);
        } else if (ch == 't') {
            if (expect(slot, "true")) {
                handler.bool_value(slot, true);
            }
        } else if (ch == 'f') {
            if (expect(slot, "false")) {
                handler.bool_value(slot, false);
            }
        } else if (ch == 'n') {
            if (expect(slot, "null")) {
                handler.null_value(slot);
            }
        } else if (ch == '"') {
            const char* data;
            std::size_t size;
            if (read_string(data, size)) {
                handler.string_value(slot, data, size);
            } else {
                handler.fail(slot, string_failure);
            }
        } else if (ch == '{') {
            read_object(slot, depth);
        } else if (ch == '[') {
            read_array(slot, depth);
        } else {
            fail(slot, "expected value, got " + reading::esc(ch));
        }
    }

  private:
    void fail(Slot slot, const std::string& message) {
        has_failed = true;
        handler.fail(slot, message);
    }

    // At the end of the text this fails but still hands back the NUL byte,
    // which the punctuation tests then report as "(0)".
    JSON98_ALWAYS_INLINE char get_next_token() {
        // Compact texts put the token right here: no whitespace to skip.
        if (pos < input.size() && static_cast<unsigned char>(input[pos]) > ' ') {
            return input[pos++];
        }
        consume_whitespace();
        if (pos == input.size()) {
            has_failed = true;
            return '\0';
        }
        return input[pos++];
    }

    bool expect(Slot slot, const char* expected) {
        const std::size_t i = pos;
        // The literal's first byte has always been consumed.
        if (i == 0) {
            reading::check_failed("i != 0");
        }
        pos = i - 1;
        const std::size_t length = std::strlen(expected);
        if (input.compare(pos, length, expected) == 0) {
            pos += length;
            return true;
        }
        fail(slot, std::string("parse error: expected ") + expected + ", got " +
                       input.substr(pos, length));
        return false;
    }

    void read_object(Slot slot, int depth) {
        typename Handler::Object object = handler.begin_object(slot);
        char ch = get_next_token();
        if (ch == '}') {
            return;
        }
        for (;;) {
            if (ch != '"') {
                fail(slot, "expected '\"' in object, got " + reading::esc(ch));
                return;
            }
            const char* key;
            std::size_t key_size;
            if (!read_string(key, key_size)) {
                handler.abandon(slot);
                return;
            }
            ch = get_next_token();
            if (ch != ':') {
                fail(slot, "expected ':' in object, got " + reading::esc(ch));
                return;
            }
            read_value(handler.member(object, key, key_size), depth + 1);
            if (has_failed) {
                handler.abandon(slot);
                return;
            }
            ch = get_next_token();
            if (ch == '}') {
                return;
            }
            if (ch != ',') {
                fail(slot, "expected ',' in object, got " + reading::esc(ch));
                return;
            }
            ch = get_next_token();
        }
    }

    void read_array(Slot slot, int depth) {
        typename Handler::Array array = handler.begin_array(slot);
        char ch = get_next_token();
        if (ch == ']') {
            return;
        }
        for (;;) {
            // The token just read is the element's first byte. At the end of
            // the text this re-reads the last byte, and the element is null.
            --pos;
            read_value(handler.element(array), depth + 1);
            if (has_failed) {
                handler.abandon(slot);
                return;
            }
            ch = get_next_token();
            if (ch == ']') {
                return;
            }
            if (ch != ',') {
                fail(slot, "expected ',' in list, got " + reading::esc(ch));
                return;
            }
            get_next_token();
        }
    }

    void read_number(Slot slot) {
        using reading::in_range;
        const std::size_t start = pos;
        if (input[pos] == '-') {
            ++pos;
        }
        if (input[pos] == '0') {
            ++pos;
            if (in_range(input[pos], '0', '9')) {
                fail(slot, "leading 0s not permitted in numbers");
                return;
            }
        } else if (in_range(input[pos], '1', '9')) {
            ++pos;
            while (in_range(input[pos], '0', '9')) {
                ++pos;
            }
        } else {
            fail(slot, "invalid " + reading::esc(input[pos]) + " in number");
            return;
        }
        const bool integer = input[pos] != '.' && input[pos] != 'e' && input[pos] != 'E';
        if (input[pos] == '.') {
            ++pos;
            if (!in_range(input[pos], '0', '9')) {
                fail(slot, "at least one digit required in fractional part");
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
                fail(slot, "at least one digit required in exponent");
                return;
            }
            while (in_range(input[pos], '0', '9')) {
                ++pos;
            }
        }
        handler.number_value(slot,
                             numbers::read_number(input.data() + start, pos - start, integer));
    }

    // The index of the first byte from `from` on that ends a run of plain
    // string bytes, or the input's size.
    JSON98_ALWAYS_INLINE std::size_t plain_run_end(std::size_t from) const {
        const char* const base = input.data();
        return static_cast<std::size_t>(scan::plain_run_end(base + from, base + input.size()) -
                                        base);
    }

    // The body after the opening quote. A string without escapes is handed
    // over where it lies in the input; any other is decoded into scratch.
    // On failure string_failure says why and has_failed is set.
    bool read_string(const char*& data, std::size_t& size) {
        const std::size_t end = input.size();
        const std::size_t start = pos;
        pos = plain_run_end(pos);
        if (pos < end && input[pos] == '"') {
            data = input.data() + start;
            size = pos - start;
            ++pos;
            return true;
        }
        scratch.assign(input, start, pos - start);
        if (!decode_string(scratch, string_failure)) {
            has_failed = true;
            return false;
        }
        data = scratch.data();
        size = scratch.size();
        return true;
    }

    // Decodes the rest of a string body onto out.
    bool decode_string(std::string& out, std::string& message) {
        using reading::encode_utf8;
        using reading::in_range;
        // A \u code point waits here until the next byte shows whether it is
        // the first half of a surrogate pair.
        long pending_code_point = -1;
        const std::size_t size = input.size();
        for (;;) {
            if (pos == size) {
                message = "unexpected end of input in string";
                return false;
            }
            char ch = input[pos++];
            if (ch == '"') {
                encode_utf8(pending_code_point, out);
                return true;
            }
            if (in_range(ch, 0, 0x1f)) {
                message = "unescaped " + reading::esc(ch) + " in string";
                return false;
            }
            if (ch != '\\') {
                encode_utf8(pending_code_point, out);
                pending_code_point = -1;
                // Copy the whole run of plain bytes at once.
                const std::size_t run_start = pos - 1;
                pos = plain_run_end(pos);
                out.append(input, run_start, pos - run_start);
                continue;
            }
            if (pos == size) {
                message = "unexpected end of input in string";
                return false;
            }
            ch = input[pos++];
            if (ch == 'u') {
                long cp = 0;
                bool hex = pos + 4 <= size;
                for (std::size_t k = 0; hex && k < 4; ++k) {
                    const int digit = reading::hex_value(input[pos + k]);
                    hex = digit >= 0;
                    cp = cp * 16 + digit;
                }
                if (!hex) {
                    message = "bad \\u escape: " + input.substr(pos, 4);
                    return false;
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
                    message = "invalid escape character " + reading::esc(ch);
                    return false;
            }
        }
    }

    const std::string& input;
    Handler& handler;
    std::size_t pos;
    bool has_failed;
    // Reused for every string with escapes, so its capacity is kept.
    std::string scratch;
    std::string* lender;
    std::string string_failure;
};

}  // namespace json98
