#pragma once

// A record's keys by a perfect hash, for the one-pass builder: a key of an
// answer is found in its record's table, or known absent, with one
// comparison.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "IAPRecordFields.h"

namespace velmora {
namespace fields {

// Whether a key's bytes are a row's key (of keySize bytes), eight bytes at a
// time: the keys are short, and a call of memcmp costs more than they do. A
// key's last bytes are compared as the word (or half word) that ends with
// them, overlapping the bytes before, rather than a byte at a time.
inline bool sameKey(const char* rowKey, const char* key, std::size_t keySize) {
    if (keySize >= 8) {
        std::uint64_t a, b;
        for (std::size_t i = 0; i + 8 < keySize; i += 8) {
            std::memcpy(&a, rowKey + i, 8);
            std::memcpy(&b, key + i, 8);
            if (a != b) {
                return false;
            }
        }
        std::memcpy(&a, rowKey + keySize - 8, 8);
        std::memcpy(&b, key + keySize - 8, 8);
        return a == b;
    }
    if (keySize >= 4) {
        std::uint32_t a, b, c, d;
        std::memcpy(&a, rowKey, 4);
        std::memcpy(&b, key, 4);
        std::memcpy(&c, rowKey + keySize - 4, 4);
        std::memcpy(&d, key + keySize - 4, 4);
        return ((a ^ b) | (c ^ d)) == 0;
    }
    for (std::size_t i = 0; i < keySize; ++i) {
        if (rowKey[i] != key[i]) {
            return false;
        }
    }
    return true;
}

// A record's keys by a perfect hash: each key of the table has a slot of its
// own, so a key is found, or known absent, with one comparison. The hash's
// seed is searched once, when the index is made from the table.
template <typename Record>
class KeyIndex {
  public:
    explicit KeyIndex(const Table<Record>& of) : table(of), seed(0), perfect(false) {
        for (unsigned trial = 1; trial < 4096 && !perfect; ++trial) {
            seed = trial;
            perfect = fill();
        }
    }

    const Field<Record>* find(const char* key, std::size_t keySize) const {
        if (!perfect) {
            std::size_t hint = 0;
            return table.find(key, keySize, hint);
        }
        const unsigned char row = slots[slotOf(key, keySize)];
        if (row == empty) {
            return nullptr;
        }
        const Field<Record>& field = table.rows[row];
        return field.keySize == keySize && sameKey(field.key, key, keySize) ? &field : nullptr;
    }

  private:
    static const unsigned char empty = 0xff;
    static const std::size_t slotCount = 64;

    std::size_t slotOf(const char* key, std::size_t keySize) const {
        if (keySize == 0) {
            return 0;
        }
        const unsigned char* k = reinterpret_cast<const unsigned char*>(key);
        std::uint32_t h = seed;
        h = h * 31u + static_cast<std::uint32_t>(keySize);
        h = h * 31u + k[keySize > 1 ? 1 : 0];
        h = h * 31u + k[keySize / 2];
        h = h * 31u + k[keySize - 1];
        h ^= h >> 7;
        return h & (slotCount - 1);
    }

    bool fill() {
        for (std::size_t i = 0; i < slotCount; ++i) {
            slots[i] = empty;
        }
        if (table.size >= empty) {
            return false;
        }
        for (std::size_t row = 0; row < table.size; ++row) {
            const std::size_t slot = slotOf(table.rows[row].key, table.rows[row].keySize);
            if (slots[slot] != empty) {
                return false;
            }
            slots[slot] = static_cast<unsigned char>(row);
        }
        return true;
    }

    Table<Record> table;
    std::uint32_t seed;
    bool perfect;
    unsigned char slots[slotCount];
};

}  // namespace fields
}  // namespace velmora
