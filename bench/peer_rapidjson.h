#pragma once

// RapidJSON as a game developer who knows it would use it: its SAX reader,
// kept per thread, with a handler that fills the records as the values
// arrive (numbers as their fields' types), and its DOM with FindMember.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/reader.h>

#include "plain_records.h"

namespace velmora_bench {

template <typename Value>
struct RapidReader {
    static std::string text(const Value& item, const char* key) {
        if (!item.IsObject()) {
            return std::string();
        }
        const auto it = item.FindMember(key);
        if (it == item.MemberEnd() || !it->value.IsString()) {
            return std::string();
        }
        return std::string(it->value.GetString(), it->value.GetStringLength());
    }
    static double number(const Value& item, const char* key) {
        if (!item.IsObject()) {
            return 0.0;
        }
        const auto it = item.FindMember(key);
        return it != item.MemberEnd() && it->value.IsNumber() ? it->value.GetDouble() : 0.0;
    }
};

// The DOM: Document is rapidjson::Document or one with another allocator.
template <typename Document>
struct RapidDomPath {
    using Value = typename Document::ValueType;

    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
        Document doc;
        doc.Parse(text.data(), text.size());
        std::vector<Record> records;
        if (doc.IsArray()) {
            for (const Value& item : doc.GetArray()) {
                Record record;
                fill<RapidReader<Value>>(record, item);
                records.push_back(record);
            }
        }
        return records;
    }
    template <typename Record>
    static Record one(const std::string& text) {
        Document doc;
        doc.Parse(text.data(), text.size());
        Record record;
        fill<RapidReader<Value>>(record, static_cast<const Value&>(doc));
        return record;
    }
};

// RapidJSON's SAX reader with a handler that fills the records as the values
// arrive; containers inside a record are skipped.
template <typename R>
class RapidSaxBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidSaxBuilder<R>> {
  public:
    RapidSaxBuilder(std::vector<R>* list, R* single)
        : records(list), record(single), recordDepth(list ? 2 : 1) {}

    bool StartObject() {
        if (++depth == recordDepth && records) {
            records->emplace_back();
            record = &records->back();
        }
        row = nullptr;
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        --depth;
        row = nullptr;
        return true;
    }
    bool StartArray() {
        ++depth;
        row = nullptr;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --depth;
        return true;
    }
    bool Key(const char* key, rapidjson::SizeType size, bool) {
        row = depth == recordDepth ? findRow<R>(std::string_view(key, size), hint) : nullptr;
        return true;
    }
    bool String(const char* text, rapidjson::SizeType size, bool) {
        if (row && row->text) {
            row->text(*record, std::string_view(text, size));
        }
        return true;
    }
    bool Int(int i) { return Int64(i); }
    bool Uint(unsigned u) { return Int64(u); }
    bool Int64(int64_t i) {
        if (row && row->integer) {
            row->integer(*record, i);
        } else if (row && row->number) {
            row->number(*record, static_cast<double>(i));
        }
        return true;
    }
    bool Uint64(uint64_t u) {
        return u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? Int64(static_cast<int64_t>(u))
                   : Double(static_cast<double>(u));
    }
    bool Double(double d) {
        if (row && row->number) {
            row->number(*record, d);
        }
        return true;
    }

  private:
    std::vector<R>* records;
    R* record;
    const int recordDepth;
    int depth = 0;
    const KeyRow<R>* row = nullptr;
    std::size_t hint = 0;
};

// One reader per thread, kept: its stack is allocated once.
struct RapidSaxPath {
    static rapidjson::Reader& reader() {
        static thread_local rapidjson::Reader kept;
        return kept;
    }
    template <typename Record>
    static std::vector<Record> list(const char* text) {
        std::vector<Record> records;
        RapidSaxBuilder<Record> builder(&records, nullptr);
        rapidjson::StringStream in(text);
        reader().Parse(in, builder);
        return records;
    }
    template <typename Record>
    static Record one(const char* text) {
        Record record;
        RapidSaxBuilder<Record> builder(nullptr, &record);
        rapidjson::StringStream in(text);
        reader().Parse(in, builder);
        return record;
    }
    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
        return list<Record>(text.c_str());
    }
    template <typename Record>
    static Record one(const std::string& text) {
        return one<Record>(text.c_str());
    }
};

}  // namespace velmora_bench
