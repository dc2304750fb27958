#pragma once

// nlohmann/json: its DOM, parsed without exceptions, fields found with find.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "plain_records.h"

namespace velmora_bench {

struct NlohmannReader {
    static std::string text(const nlohmann::json& item, const char* key) {
        if (!item.is_object()) {
            return std::string();
        }
        const auto it = item.find(key);
        return it != item.end() && it->is_string() ? it->get_ref<const std::string&>()
                                                   : std::string();
    }
    static double number(const nlohmann::json& item, const char* key) {
        if (!item.is_object()) {
            return 0.0;
        }
        const auto it = item.find(key);
        return it != item.end() && it->is_number() ? it->get<double>() : 0.0;
    }
};

struct NlohmannPath {
    template <typename Record>
    static std::vector<Record> list(const std::string& text) {
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        std::vector<Record> records;
        if (doc.is_array()) {
            for (const nlohmann::json& item : doc) {
                Record record;
                fill<NlohmannReader>(record, item);
                records.push_back(record);
            }
        }
        return records;
    }
    template <typename Record>
    static Record one(const std::string& text) {
        const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
        Record record;
        fill<NlohmannReader>(record, doc);
        return record;
    }
};

}  // namespace velmora_bench
