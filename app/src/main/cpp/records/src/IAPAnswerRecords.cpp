#include "IAPAnswerRecords.h"

#include <cstddef>
#include <functional>

#include "IAPKeyIndex.h"
#include "IAPRecordFields.h"
#include "IAPRecordTables.h"
#include "NeverDestroyed.h"
#include "json98.h"
#include "json98_reader.h"

namespace velmora {

namespace {

// A record at its missing-key values, copied for each new record: cheaper
// than reading a null JSON value through the record's table every time.
// Never destroyed, for answers that arrive during process exit.
template <typename Record>
const Record& blankRecord() {
    static const NeverDestroyed<Record> blank(json98::Json::nul_json);
    return blank.get();
}

// A handler of json98's reader that fills records as their values are read.
// Each value goes where its slot says: into a new record per element of the
// list, into a record's field, or nowhere. A value of another JSON type than
// its field expects, and a container under a listed key, read as the tree's
// accessors read them (fields::Value); containers nested anywhere else are
// read and dropped. The last of duplicate keys wins, as in the tree.
template <typename Record>
class RecordBuilder {
  public:
    enum Role {
        listAnswer,    // the top-level value of a list answer
        recordAnswer,  // the top-level value of the payment answer
        listElement,   // an element of the list answer's array
        recordField,   // the value of a listed key
        dropped
    };

    struct Slot {
        Role role;
        Record* record;
        const fields::Field<Record>* row;
    };

    struct Object {
        Record* record;  // null: an object whose entries fill nothing
    };

    struct Array {
        bool elementsAreRecords;
    };

    RecordBuilder(const std::string& json, std::vector<Record>* list, Record* single)
        : text(json),
          records(list),
          answerRecord(single),
          keyIndex(index()),
          order(learnedOrder()),
          keyNumber(0),
          firstKeyAt(unknown),
          count(0),
          sized(list == nullptr) {}

    // The records this answer has built so far.
    std::size_t recordCount() const { return count; }

    void null_value(Slot slot) { scalar(slot, fields::Value{"", 0, 0.0}); }
    void bool_value(Slot slot, bool b) {
        if (slot.role == recordField) {
            // json98 keeps a boolean in its number slot; read it as the tree does.
            scalar(slot, fields::Value{"", 0, json98::Json(b).double_value()});
        } else {
            scalar(slot, fields::Value{"", 0, 0.0});
        }
    }
    void number_value(Slot slot, double d) { scalar(slot, fields::Value{"", 0, d}); }
    void string_value(Slot slot, const char* data, std::size_t size) {
        scalar(slot, fields::Value{data, size, 0.0});
    }

    Object begin_object(Slot slot) {
        switch (slot.role) {
            case recordAnswer:
                keyNumber = 0;
                return Object{answerRecord};
            case listElement:
                keyNumber = 0;
                return Object{&newRecord()};
            case recordField:
                containerInField(slot);
                return Object{nullptr};
            default:
                return Object{nullptr};
        }
    }

    Slot member(Object& object, const char* key, std::size_t size) {
        if (object.record == nullptr) {
            return Slot{dropped, nullptr, nullptr};
        }
        if (!sized && keyNumber == 0) {
            sizeList(object, key);
        }
        // Elements are built one at a time and only their own entries fill
        // them, so the record does not move while its entries are read.
        const fields::Field<Record>* row = predicted(key, size);
        if (row == nullptr) {
            row = keyIndex.find(key, size);
            learn(row);
        }
        ++keyNumber;
        return row != nullptr ? Slot{recordField, object.record, row}
                              : Slot{dropped, nullptr, nullptr};
    }

    Array begin_array(Slot slot) {
        switch (slot.role) {
            case listAnswer:
                return Array{true};
            case listElement:
                newRecord();
                return Array{false};
            case recordField:
                containerInField(slot);
                return Array{false};
            default:
                return Array{false};
        }
    }

    Slot element(Array& array) {
        return Slot{array.elementsAreRecords ? listElement : dropped, nullptr, nullptr};
    }

    // A failed answer goes the tree path; what was built is dropped there.
    void fail(Slot, const std::string&) {}
    void abandon(Slot) {}

  private:
    static const std::size_t unknown = static_cast<std::size_t>(-1);

    // Where a key's bytes lie in the text, or unknown for a decoded key.
    std::size_t offsetOf(const char* key) const {
        const std::less<const char*> before;
        const char* const begin = text.data();
        if (before(key, begin) || !before(key, begin + text.size())) {
            return unknown;
        }
        return static_cast<std::size_t>(key - begin);
    }

    // At the first key of the second record the list is reserved for as many
    // records again as the first one's length fits in the rest of the text,
    // so that the records are moved once at most. The reservation stays
    // within four times the rest of the text, whatever the first record.
    void sizeList(Object& object, const char* key) {
        const std::size_t at = offsetOf(key);
        if (count == 1) {
            firstKeyAt = at;
            sized = at == unknown;
            return;
        }
        sized = true;
        if (count != 2 || at == unknown || firstKeyAt == unknown || at <= firstKeyAt) {
            return;
        }
        const std::size_t rest = text.size() - at;
        std::size_t more = rest / (at - firstKeyAt) + 1;
        more += more / 16;
        const std::size_t bound = 4 * rest / sizeof(Record) + 1;
        records->reserve(count + (more < bound ? more : bound));
        object.record = &(*records)[count - 1];
    }

    static const fields::KeyIndex<Record>& index() {
        static const fields::KeyIndex<Record> built(tableOf(static_cast<const Record*>(nullptr)));
        return built;
    }

    static const std::size_t maxLearned = 32;

    // The rows of the keys as the last record of this kind listed them;
    // null where its key was none of the record's.
    struct LearnedOrder {
        const fields::Field<Record>* rows[maxLearned];
        std::size_t learned;
    };

    // Kept per thread from one answer to the next: a store lists the keys in
    // the same order in every answer of a kind. Only a prediction, checked
    // against the key, so an answer nested in another on the thread may
    // share it.
    static LearnedOrder& learnedOrder() {
        static thread_local LearnedOrder kept = {{}, 0};
        return kept;
    }

    // Answers list one record's keys in the order of the one before: the
    // row its key at this place had is tried first.
    const fields::Field<Record>* predicted(const char* key, std::size_t size) const {
        if (keyNumber >= order.learned || order.rows[keyNumber] == nullptr) {
            return nullptr;
        }
        const fields::Field<Record>* row = order.rows[keyNumber];
        return row->keySize == size && fields::sameKey(row->key, key, size) ? row : nullptr;
    }

    void learn(const fields::Field<Record>* row) {
        if (keyNumber < maxLearned) {
            order.rows[keyNumber] = row;
            if (keyNumber >= order.learned) {
                order.learned = keyNumber + 1;
            }
        }
    }

    void scalar(Slot slot, const fields::Value& value) {
        if (slot.role == recordField) {
            slot.row->read(*slot.record, value);
        } else if (slot.role == listElement) {
            newRecord();
        }
    }

    // A container's text is empty and its number 0, as the tree reads them.
    void containerInField(Slot slot) { slot.row->read(*slot.record, fields::Value{"", 0, 0.0}); }

    // The elements a list already holds (one kept from an answer before)
    // are filled first: copy-assigned from the blank, each text keeps its
    // storage. Past them the list grows.
    Record& newRecord() {
        if (count < records->size()) {
            Record& record = (*records)[count++];
            record = blankRecord<Record>();
            return record;
        }
        records->push_back(blankRecord<Record>());
        ++count;
        return records->back();
    }

    const std::string& text;
    std::vector<Record>* records;
    Record* answerRecord;
    const fields::KeyIndex<Record>& keyIndex;
    LearnedOrder& order;
    std::size_t keyNumber;
    std::size_t firstKeyAt;
    std::size_t count;
    bool sized;
};

template <typename Record>
bool readInOnePass(const std::string& json, RecordBuilder<Record>& builder,
                   typename RecordBuilder<Record>::Role top) {
    // The thread's buffer for strings with escapes, kept from one answer to
    // the next (a reader started inside another's call would find it empty).
    // Here and not in the reader: the engine module, which may be unloaded
    // while its threads live on, compiles the reader but not this unit.
    static thread_local std::string kept;
    json98::JsonReader<RecordBuilder<Record>> reader(json, builder, &kept);
    reader.read_value(typename RecordBuilder<Record>::Slot{top, nullptr, nullptr}, 0);
    reader.consume_whitespace();
    return !reader.failed() && reader.position() == json.size();
}

}  // namespace

template <typename Record>
std::vector<Record> recordsFromTree(const std::string& json) {
    const json98::Json answer = json98::Json::parse(json);
    std::vector<Record> records;
    records.reserve(answer.array_items().size());
    for (const json98::Json& item : answer.array_items()) {
        const Record record(item);
        records.push_back(record);
    }
    return records;
}

PurchaseVo purchaseFromTree(const std::string& json) {
    const json98::Json answer = json98::Json::parse(json);
    return PurchaseVo(answer);
}

template <typename Record>
bool recordsInOnePass(const std::string& json, std::vector<Record>& records) {
    RecordBuilder<Record> builder(json, &records, nullptr);
    const bool read = readInOnePass(json, builder, RecordBuilder<Record>::listAnswer);
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(builder.recordCount()),
                  records.end());
    return read;
}

bool purchaseInOnePass(const std::string& json, PurchaseVo& purchase) {
    RecordBuilder<PurchaseVo> builder(json, nullptr, &purchase);
    return readInOnePass(json, builder, RecordBuilder<PurchaseVo>::recordAnswer);
}

template <typename Record>
std::vector<Record> recordsFromAnswer(const std::string& json) {
    std::vector<Record> records;
    if (recordsInOnePass(json, records)) {
        return records;
    }
    return recordsFromTree<Record>(json);
}

void readPurchaseInto(const std::string& json, PurchaseVo& purchase) {
    // Copy-assigned, each text keeps its storage; the one pass then assigns
    // into it.
    purchase = blankRecord<PurchaseVo>();
    if (!purchaseInOnePass(json, purchase)) {
        purchase = purchaseFromTree(json);
    }
}

PurchaseVo blankPurchase() {
    return blankRecord<PurchaseVo>();
}

PurchaseVo purchaseFromAnswer(const std::string& json) {
    PurchaseVo purchase(blankRecord<PurchaseVo>());
    if (purchaseInOnePass(json, purchase)) {
        return purchase;
    }
    return purchaseFromTree(json);
}

#define VELMORA_ANSWER_RECORDS(Record)                                          \
    template std::vector<Record> recordsFromAnswer<Record>(const std::string&); \
    template std::vector<Record> recordsFromTree<Record>(const std::string&);   \
    template bool recordsInOnePass<Record>(const std::string&, std::vector<Record>&);
VELMORA_ANSWER_RECORDS(ProductVo)
VELMORA_ANSWER_RECORDS(OwnedProductVo)
VELMORA_ANSWER_RECORDS(ConsumeVo)
#undef VELMORA_ANSWER_RECORDS

}  // namespace velmora
