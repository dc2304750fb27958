#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IAPRecords.h"

namespace sandbox {

// The demo's readable log: one line per event, stamped with the time since
// start and the thread it happened on, and every field of every record that
// reached the game. Thread-safe, so that a listener registered directly (on
// the store's Java thread) could print too; the demo's answers arrive through
// its queue and are printed on the game thread.
class Transcript {
  public:
    Transcript();

    void line(const std::string& text);
    void answer(const std::string& operation, int code, const std::string& text,
                const std::vector<velmora::ProductVo>& products);
    void answer(const std::string& operation, int code, const std::string& text,
                const std::vector<velmora::OwnedProductVo>& ownedProducts);
    void answer(const std::string& operation, int code, const std::string& text,
                const velmora::PurchaseVo& purchase);
    void answer(const std::string& operation, int code, const std::string& text,
                const std::vector<velmora::ConsumeVo>& results);

  private:
    std::string stamp() const;
    void write(const std::string& block);

    std::mutex mutex;
    const std::chrono::steady_clock::time_point start;
    const std::thread::id gameThread;
};

}  // namespace sandbox
