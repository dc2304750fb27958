#pragma once

// json98: the JSON values of the store's answers.
//
// A Json is a flat tagged record, not a handle: every value carries storage for
// every kind at once (a number slot, a string, an array and an object) and a
// kind tag saying which one is meaningful. Values never share state; copying
// copies the whole tree and a value owns everything nested in it.
//
// Accessors never fail. A missing key gives the shared null value
// Json::nul_json (the same object for every miss); an accessor given a default
// returns it only when the value is null. Accessors do not look at the kind, so
// members that an assignment left behind (see operator=) remain visible.
//
// Threads: a value may be read from any number of threads at once while no
// thread modifies it; the writable operator[] and assignment modify it.
// nul_json is never modified after load and may be read from any thread.

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "VelmoraIAPExport.h"

namespace json98 {

class VELMORA_IAP_API Json {
  public:
    typedef std::string string_type;

    enum ValueType {
        TYPE_NULL = 0,
        TYPE_INT = 1,  // reserved for integers; nothing here creates it
        TYPE_NUMBER = 2,
        TYPE_BOOL = 3,
        TYPE_STRING = 4,
        TYPE_ARRAY = 5,
        TYPE_OBJECT = 6
    };

    // Every constructor starts the value flagged valid, with the number slot
    // zero and empty string, array and object apart from the member it fills.
    Json();
    Json(bool b);
    Json(double d);
    Json(const std::string& s);
    // Text up to its first zero byte; a null pointer gives the empty string.
    // Without it a string literal would pick the bool constructor.
    Json(const char* s);
    Json(const std::vector<Json>& a);
    Json(const std::map<std::string, Json>& o);
    // Starts empty and flagged valid, then assigns: a copy never carries
    // leftovers and never carries the validity flag.
    Json(const Json& other);
    // Copies the kind and only the member of that kind; the target's other
    // members and its validity flag stay as they were. There are no move
    // operations: moving a Json copies it.
    Json& operator=(const Json& other);
    virtual ~Json();

    ValueType type() const { return kind; }
    bool is_null() const { return kind == TYPE_NULL; }
    void set_valid(bool v) { valid = v; }
    // False after parse() failed or left text other than whitespace unread.
    bool is_valid() const { return valid; }

    // Truncated toward zero; out of range or NaN gives the smallest value of
    // the type. int_value() converts at 32 bits; long_value() at the width
    // of long on the target (64 bits on Linux and Android arm64/x86_64, 32 on
    // Windows).
    int int_value() const;
    long long_value() const;
    bool bool_value() const;
    // Nearest float; beyond the float range an infinity of the same sign.
    float float_value() const;
    double double_value() const;
    const std::string& string_value() const;
    const std::vector<Json>& array_items() const;
    const std::map<std::string, Json>& object_items() const;

    // The default only when the value is null; otherwise exactly the
    // accessor without a default, whatever the kind.
    int int_value(int d) const;
    long long_value(long d) const;
    bool bool_value(bool d) const;
    float float_value(float d) const;
    double double_value(double d) const;
    // On a null value returns a reference to d itself: keep d alive while the
    // result is used.
    const std::string& string_value(const std::string& d) const;

    // The stored entry, or nul_json when the key is missing. Any value that
    // holds (leftover) entries answers from them.
    const Json& operator[](const std::string& key) const;
    // A null value becomes an object; a missing key gets a null entry.
    // Other kinds keep their kind and still gain the (hidden) entry.
    Json& operator[](const std::string& key);
    // The element at i, or nul_json at or past the end.
    const Json& operator[](size_t i) const;
    // The element at i; the array grows with nulls up to i first (the kind is
    // not changed).
    Json& operator[](size_t i);

    // Key-path lookup: "a/b" looks up "b" inside "a". Segments are object keys
    // only (no array positions, no escape for '/'); empty segments are the
    // empty key. An empty path or any miss gives nul_json.
    const Json& JsonAtPath(const std::string& path) const;

    // Never logs, and throws only when memory runs out. A failure is reported
    // through the returned value: null, or a string value holding the failure
    // message, and in every failure the validity flag is cleared. The flag is
    // set exactly when one well-formed value with optional surrounding
    // whitespace was read. Read it on the result itself (Json v =
    // Json::parse(t)): a copy made later starts flagged valid.
    static Json parse(const std::string& in);

    // Compact JSON text: no whitespace, numbers in "%f" form after rounding to
    // float (non-finite numbers as null), object keys in ascending byte order.
    std::string dump() const;

    // The shared null value handed out for every miss; all zero and empty. It
    // lives until the process ends: it is never destroyed.
    static const Json& nul_json;

  private:
    friend class JsonBuilder;
    struct parse_tag {};
    // Parses straight into the returned object, so the validity flag reaches
    // the caller even where the compiler would copy a named return value.
    VELMORA_IAP_HIDDEN Json(const std::string& in, parse_tag);

    // The first byte of the slot doubles as the boolean of TYPE_BOOL values.
    double number;
    string_type text;
    std::vector<Json> items;
    std::map<std::string, Json> members;
    ValueType kind;
    bool valid;
};

// s as a JSON string literal: quotes around the escaped bytes; U+2028 and
// U+2029 are escaped, every other non-ASCII byte is copied unchanged.
VELMORA_IAP_API std::string encode(const std::string& s);

}  // namespace json98
