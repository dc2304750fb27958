#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace velmora {

// What one answer keeps for the next on the same thread: its text buffers and
// its list of records. Given back to the allocator after each answer, a large
// answer's buffers would pass glibc's trim threshold and be faulted in again
// by the next; kept, they cost no page fault in steady state.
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

    struct Slot {
        T value;
        bool lent = false;
    };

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

    template <typename Element>
    static void keepWithinBound(std::vector<Element>& v) {
        if (tooLarge(v.size() * sizeof(Element), v.capacity() * sizeof(Element))) {
            std::vector<Element>().swap(v);
        } else {
            v.clear();
        }
    }

    Slot& slot;
    const bool own;
    T spare;
};

}  // namespace velmora
