#pragma once

// simdjson's On-Demand reader as its documentation advises: one parser per
// thread, kept, and the text in a buffer with SIMDJSON_PADDING bytes to
// spare. An answer arrives as a std::string (or the VM's bytes) without that
// padding, so the text is copied into a buffer the thread keeps, inside the
// timing: "simdjson + copy". Fields are found as the keys come, numbers read
// as their fields' types (a date with get_int64, falling back to a double).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <simdjson.h>

#include "plain_records.h"

namespace velmora_bench {

struct SimdjsonPath {
    static simdjson::ondemand::parser& parser() {
        static thread_local simdjson::ondemand::parser instance;
        return instance;
    }

    // The thread's padded copy of the text, kept between answers.
    static const std::string& padded(const char* text, std::size_t size) {
        static thread_local std::string buffer;
        if (buffer.capacity() < size + simdjson::SIMDJSON_PADDING) {
            buffer.reserve(size + simdjson::SIMDJSON_PADDING);
        }
        buffer.assign(text, size);
        return buffer;
    }

    template <typename Record>
    static void fillFrom(Record& record, simdjson::ondemand::object object, std::size_t& hint) {
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key) != simdjson::SUCCESS) {
                return;
            }
            const KeyRow<Record>* row = findRow<Record>(key, hint);
            if (row == nullptr) {
                continue;
            }
            simdjson::ondemand::value value;
            if (field.value().get(value) != simdjson::SUCCESS) {
                return;
            }
            if (row->text) {
                std::string_view s;
                row->text(record,
                          value.get_string().get(s) == simdjson::SUCCESS ? s : std::string_view());
            } else {
                std::int64_t i = 0;
                double d = 0.0;
                if (row->integer && value.get_int64().get(i) == simdjson::SUCCESS) {
                    row->integer(record, i);
                } else {
                    row->number(record, value.get_double().get(d) == simdjson::SUCCESS ? d : 0.0);
                }
            }
        }
    }

    template <typename Record>
    static std::vector<Record> list(const char* text, std::size_t size) {
        std::vector<Record> records;
        const std::string& in = padded(text, size);
        simdjson::ondemand::document doc;
        simdjson::ondemand::array array;
        if (parser().iterate(in.data(), in.size(), in.capacity()).get(doc) != simdjson::SUCCESS ||
            doc.get_array().get(array) != simdjson::SUCCESS) {
            return records;
        }
        std::size_t hint = 0;
        for (auto element : array) {
            simdjson::ondemand::object object;
            records.emplace_back();
            if (element.get_object().get(object) == simdjson::SUCCESS) {
                fillFrom(records.back(), object, hint);
            }
        }
        return records;
    }

    template <typename Record>
    static Record one(const char* text, std::size_t size) {
        Record record;
        const std::string& in = padded(text, size);
        simdjson::ondemand::document doc;
        simdjson::ondemand::object object;
        std::size_t hint = 0;
        if (parser().iterate(in.data(), in.size(), in.capacity()).get(doc) == simdjson::SUCCESS &&
            doc.get_object().get(object) == simdjson::SUCCESS) {
            fillFrom(record, object, hint);
        }
        return record;
    }

    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
        return list<Record>(text.data(), text.size());
    }
    template <typename Record>
    static Record one(const std::string& text) {
        return one<Record>(text.data(), text.size());
    }
};

}  // namespace velmora_bench
