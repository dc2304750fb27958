#pragma once

// A listener that tallies, per answer code, which slot was called and whether
// the records were complete. Any number of threads may deliver to it at once.
// Codes outside [0, size) count as strays.

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "IAPListener.h"
#include "IAPRecords.h"

namespace velmora_test {

class AnswerTally : public velmora::IAPListener {
  public:
    // An answer is complete when a list holds `listSize` records whose first
    // identifier is not empty, or a payment has its identifier.
    AnswerTally(std::size_t size, std::size_t listSize)
        : codes(size),
          calls(new std::atomic<int>[size]),
          slots(new std::atomic<int>[size]),
          expectedListSize(listSize) {
        for (std::size_t i = 0; i < size; ++i) {
            calls[i] = 0;
            slots[i] = -1;
        }
    }

    void onGetProducts(int code, const std::string&,
                       const std::vector<velmora::ProductVo>& records) override {
        note(code, 0, records.size() == expectedListSize && !records[0].mItemId.empty());
    }
    void onGetOwnedProducts(int code, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& records) override {
        note(code, 1, records.size() == expectedListSize && !records[0].mPassThroughParam.empty());
    }
    void onPayment(int code, const std::string&, const velmora::PurchaseVo& record) override {
        note(code, 2, !record.mPurchaseId.empty());
    }
    void onConsumePurchasedItems(int code, const std::string&,
                                 const std::vector<velmora::ConsumeVo>& records) override {
        note(code, 3, records.size() == 3 && !records[0].mPurchaseId.empty());
    }

    // What went wrong with the codes [from, to): empty when each arrived
    // exactly once, complete, through slot `code % 4` (mixed) or slot 0.
    std::string problems(std::size_t from, std::size_t to, bool mixed) const {
        std::size_t missing = 0, repeated = 0, misrouted = 0;
        for (std::size_t code = from; code < to; ++code) {
            const int n = calls[code].load();
            missing += n == 0;
            repeated += n > 1;
            misrouted += n > 0 && slots[code].load() != (mixed ? static_cast<int>(code % 4) : 0);
        }
        if (missing + repeated + misrouted + strays.load() + incomplete.load() == 0) {
            return std::string();
        }
        return "missing " + std::to_string(missing) + ", repeated " + std::to_string(repeated) +
               ", misrouted " + std::to_string(misrouted) + ", strays " +
               std::to_string(strays.load()) + ", incomplete " + std::to_string(incomplete.load());
    }

  private:
    void note(int code, int slot, bool complete) {
        if (code < 0 || static_cast<std::size_t>(code) >= codes) {
            ++strays;
            return;
        }
        calls[code].fetch_add(1);
        slots[code].store(slot);
        if (!complete) {
            ++incomplete;
        }
    }

    const std::size_t codes;
    std::unique_ptr<std::atomic<int>[]> calls;
    std::unique_ptr<std::atomic<int>[]> slots;
    const std::size_t expectedListSize;
    std::atomic<int> strays{0};
    std::atomic<int> incomplete{0};
};

}  // namespace velmora_test
