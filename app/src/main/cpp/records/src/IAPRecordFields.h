#pragma once

// The conversions of the records' fields and the tables made from the lists
// of IAPRecordLists.h: one row per field with its key and its conversion. The
// records' constructors, in both forms, and the bridge's one-pass builder
// read through these tables. Not installed: a game sees the records and
// visitFields (IAPRecords.h), never the rows.
//
// Standard C++ only, so the engine's form of the records can share it.
// Everything here is constant data and functions: an answer arriving during
// static destruction finds it intact.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

#include "IAPRecordLists.h"
#include "base64.h"
#include "json98.h"
#include "json98_numbers.h"

namespace velmora {
namespace fields {

// What a conversion sees of a JSON value: json98's string reading and number
// reading of it (string_value() and double_value()). A value of another JSON
// type than the conversion expects reads as json98 reads it: a number's or a
// container's text is empty, a string's or a container's number is 0, a
// boolean's number is the slot json98 keeps it in.
struct Value {
    const char* text;
    std::size_t size;
    double number;

    static Value of(const json98::Json& json) {
        const std::string& text = json.string_value();
        return Value{text.data(), text.size(), json.double_value()};
    }
};

// How a form stores texts: TextForm<T>::assign copies UTF-8 bytes into a T,
// adopt takes a string of them. The engine's form specialises it for FString.
template <typename T>
struct TextForm;

template <>
struct TextForm<std::string> {
    static void assign(std::string& to, const char* data, std::size_t size) {
        to.assign(data, size);
    }
    static void adopt(std::string& to, std::string&& bytes) { to = std::move(bytes); }
};

// How each conversion of IAPRecordLists.h fills its field, chosen by the
// conversion's tag.

// A JSON string, byte for byte.
template <typename TextType>
void readAs(Text, TextType& field, const Value& v) {
    TextForm<TextType>::assign(field, v.text, v.size);
}

// A JSON number as json98 reads it (fractions at single precision).
inline void readAs(Number, double& field, const Value& v) {
    field = v.number;
}

// Milliseconds: the JSON number truncated toward zero at 64 bits; NaN and
// numbers out of that range give the smallest 64-bit value.
inline void readAs(Date, std::int64_t& field, const Value& v) {
    field = json98::numbers::truncate_to<std::int64_t>(v.number);
}

// True exactly when the JSON string is "Y": not "y", "Yes" or a JSON true.
inline void readAs(Flag, bool& field, const Value& v) {
    field = v.size == 1 && v.text[0] == 'Y';
}

// A JSON string holding Base64: the field holds the decoded bytes.
template <typename TextType>
void readAs(Base64Text, TextType& field, const Value& v) {
    TextForm<TextType>::adopt(field, base64_decode(v.text, v.size));
}

// One row of a record's table: the key and how its value lands in the field.
template <typename Record>
struct Field {
    const char* key;
    std::size_t keySize;
    void (*read)(Record& record, const Value& value);
};

template <typename Record, typename Conversion, typename Pointer, Pointer member>
struct Reader;

template <typename Record, typename Conversion, typename Member, typename Owner,
          Member Owner::*member>
struct Reader<Record, Conversion, Member Owner::*, member> {
    static void read(Record& record, const Value& value) {
        readAs(Conversion(), record.*member, value);
    }
};

template <typename Record, typename Conversion, typename Pointer, Pointer member, std::size_t N>
constexpr Field<Record> field(const char (&key)[N]) {
    return Field<Record>{key, N - 1, &Reader<Record, Conversion, Pointer, member>::read};
}

// A record's whole table, in the order of its list.
template <typename Record>
struct Table {
    const Field<Record>* rows;
    std::size_t size;

    // The row of the key, or null. Answers list their keys in the same order
    // from one element to the next, so the search starts after the row found
    // last (hint) and usually ends at once.
    const Field<Record>* find(const char* key, std::size_t keySize, std::size_t& hint) const {
        for (std::size_t n = 0; n < size; ++n) {
            std::size_t i = hint + n;
            if (i >= size) {
                i -= size;
            }
            const Field<Record>& row = rows[i];
            if (row.keySize == keySize && std::memcmp(row.key, key, keySize) == 0) {
                hint = i + 1 == size ? 0 : i + 1;
                return &row;
            }
        }
        return nullptr;
    }
};

// The constructors' reading: each entry of the value's object items that the
// record lists lands in its field; the rest stay at their missing-key
// values. Any value, object or not, is read through its entries, as
// json98's lookup reads it.
template <typename Record>
void readTree(Record& record, const json98::Json& json) {
    const Table<Record> table = tableOf(static_cast<const Record*>(nullptr));
    std::size_t hint = 0;
    for (const auto& entry : json.object_items()) {
        const Field<Record>* row = table.find(entry.first.data(), entry.first.size(), hint);
        if (row != nullptr) {
            row->read(record, Value::of(entry.second));
        }
    }
}

}  // namespace fields
}  // namespace velmora

// Defines, next to a record type, its table (tableOf) from its full list.
#define VELMORA_FIELD_ROW(name, conversion)                                                  \
    ::velmora::fields::field<Record, ::velmora::fields::conversion, decltype(&Record::name), \
                             &Record::name>(#name),
#define VELMORA_DEFINE_FIELD_TABLE(RecordType, LIST)                                          \
    inline ::velmora::fields::Table<RecordType> tableOf(const RecordType*) {                  \
        typedef RecordType Record;                                                            \
        static constexpr ::velmora::fields::Field<Record> rows[] = {LIST(VELMORA_FIELD_ROW)}; \
        return ::velmora::fields::Table<Record>{rows, sizeof rows / sizeof rows[0]};          \
    }
