#include "json98.h"

#include "json98_format.h"
#include "json98_numbers.h"
#include "json98_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "NeverDestroyed.h"

namespace json98 {

// Never destroyed: answers delivered during process exit still read it.
namespace {
const velmora::NeverDestroyed<Json> nulJson;
}  // namespace
const Json& Json::nul_json = nulJson.get();

namespace {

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

}  // namespace

// The tree builder's and the array growth's way into the record: builds
// values in place and relocates them by swapping, since Json has no move
// operations and every copy would be deep.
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

    static void set_bool(Json& j, bool b) {
        write_bool(j.number, b);
        j.kind = Json::TYPE_BOOL;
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

// Builds the tree in place as the reader reports it: every value goes
// straight into its slot in the parent, and no level copies its children.
class TreeBuilder {
  public:
    typedef Json* Slot;
    typedef std::map<std::string, Json>* Object;
    typedef std::vector<Json>* Array;

    void null_value(Slot) {}
    void bool_value(Slot slot, bool b) { JsonBuilder::set_bool(*slot, b); }
    void number_value(Slot slot, double d) { JsonBuilder::set_number(*slot, d); }
    void string_value(Slot slot, const char* data, size_t size) {
        JsonBuilder::make_string(*slot).assign(data, size);
    }

    Object begin_object(Slot slot) { return &JsonBuilder::make_object(*slot); }
    Slot member(Object members, const char* data, size_t size) {
        key.assign(data, size);
        std::map<std::string, Json>::iterator slot = members->lower_bound(key);
        if (slot != members->end() && slot->first == key) {
            // The last duplicate wins as a whole new value.
            JsonBuilder::reset(slot->second);
        } else {
            slot = members->emplace_hint(slot, key, Json());
        }
        return &slot->second;
    }

    Array begin_array(Slot slot) { return &JsonBuilder::make_array(*slot); }
    Slot element(Array items) { return &JsonBuilder::append(*items); }

    // A failed value holds its failure message; a container around it ends
    // up null.
    void fail(Slot slot, const std::string& message) {
        JsonBuilder::reset(*slot);
        JsonBuilder::make_string(*slot) = message;
    }
    void abandon(Slot slot) { JsonBuilder::reset(*slot); }

  private:
    // Reused for every key, so its capacity is kept.
    std::string key;
};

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
            numbers::append_number(v.float_value(), out);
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

Json::Json(const char* s)
    : number(0.0), text(s != nullptr ? s : ""), kind(TYPE_STRING), valid(true) {}

Json::Json(const std::vector<Json>& a) : number(0.0), items(a), kind(TYPE_ARRAY), valid(true) {}

Json::Json(const std::map<std::string, Json>& o)
    : number(0.0), members(o), kind(TYPE_OBJECT), valid(true) {}

Json::Json(const Json& other) : Json() {
    *this = other;
}

Json::Json(const std::string& in, parse_tag) : Json() {
    TreeBuilder builder;
    JsonReader<TreeBuilder> reader(in, builder);
    reader.read_value(this, 0);
    reader.consume_whitespace();
    if (reader.failed() || reader.position() != in.size()) {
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
    return numbers::truncate_to<int>(number);
}

long Json::long_value() const {
    return numbers::truncate_to<long>(number);
}

bool Json::bool_value() const {
    return read_bool(number);
}

float Json::float_value() const {
    return numbers::to_float(number);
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
