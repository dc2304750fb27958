#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "IAPAnswerRecords.h"
#include "IAPRecords.h"

namespace velmora {

// What one answer keeps for the next on the same thread: its text buffers,
// its list of records and its payment record. Given back to the allocator after each answer, a
// large answer's buffers would pass glibc's trim threshold and be faulted in again by the next;
// kept, they cost no page fault in steady state.
//
// Bounded: a buffer above keptBound, or more than eight times larger than
// the answer that just used it (and above shrinkFloor), is released after
// that answer, so one huge answer does not pin its memory for good.
//
// Lent to one holder at a time per thread and type: an answer delivered
// inside another on the same thread (a listener whose request the store
// answers at once) gets a fresh value of its own.
template <typename T>
class ThreadKept {
  public:
    ThreadKept() : slot(kept()), own(!slot.lent) {
        if (own) {
            slot.lent = true;
        }
    }
    ~ThreadKept() {
        if (own) {
            keepWithinBound(slot.value);
            slot.lent = false;
        }
    }
    ThreadKept(const ThreadKept&) = delete;
    ThreadKept& operator=(const ThreadKept&) = delete;

    T& get() { return own ? slot.value : spare; }

  private:
    static const std::size_t keptBound = std::size_t(8) << 20;
    static const std::size_t shrinkFloor = std::size_t(64) << 10;

    // A record's texts, counted together.
    struct TextBytes {
        std::size_t used = 0;
        std::size_t kept = 0;
        void operator()(const char*, const std::string& text, fields::Text) { add(text); }
        void operator()(const char*, const std::string& text, fields::Base64Text) { add(text); }
        template <typename Field, typename Conversion>
        void operator()(const char*, const Field&, Conversion) {}
        void add(const std::string& text) {
            used += text.size();
            kept += text.capacity();
        }
    };

    struct Slot {
        T value = fresh(static_cast<T*>(nullptr));
        bool lent = false;
    };

    template <typename Other>
    static Other fresh(Other*) {
        return Other();
    }
    static PurchaseVo fresh(PurchaseVo*) { return blankPurchase(); }

    static Slot& kept() {
        static thread_local Slot slot;
        return slot;
    }

    static bool tooLarge(std::size_t usedBytes, std::size_t keptBytes) {
        return keptBytes > keptBound || (keptBytes > shrinkFloor && usedBytes < keptBytes / 8);
    }

    static void keepWithinBound(std::string& s) {
        if (tooLarge(s.size(), s.capacity())) {
            std::string().swap(s);
        } else {
            s.clear();
        }
    }

    // A short list keeps its records too, for the next answer to build in:
    // their texts keep their storage (the records' builder fills the
    // elements it finds). A long one, or one whose texts hold more than
    // shrinkFloor, keeps only its array.
    static const std::size_t keptRecords = 64;

    template <typename Element>
    static void keepWithinBound(std::vector<Element>& v) {
        if (tooLarge(v.size() * sizeof(Element), v.capacity() * sizeof(Element))) {
            std::vector<Element>().swap(v);
        } else if (v.size() > keptRecords || textBytesOf(v).kept > shrinkFloor) {
            v.clear();
        }
    }

    template <typename Element>
    static TextBytes textBytesOf(const std::vector<Element>& v) {
        TextBytes bytes;
        for (const Element& record : v) {
            visitFields(record, bytes);
        }
        return bytes;
    }

    static void keepWithinBound(PurchaseVo& record) {
        TextBytes bytes;
        visitFields(record, bytes);
        if (tooLarge(bytes.used, bytes.kept)) {
            // Swapped, not assigned: assigning an empty text keeps storage.
            PurchaseVo blank = blankPurchase();
            std::swap(record, blank);
        }
    }

    Slot& slot;
    const bool own;
    T spare = fresh(static_cast<T*>(nullptr));
};

}  // namespace velmora
