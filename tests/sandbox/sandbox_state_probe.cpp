// One sandbox store in a process of its own, driven by its arguments, for
// the state-file tests that need several processes or a folder that turns
// read-only while the store runs:
//
//   sandbox_state_probe STATE|- STEP...
//
// Steps: pay:ITEM, owned, consume:ID, readonly and writable (the state
// file's folder), sleep:MS. Each answer prints one line; a start that fails
// prints "start failed: REASON" and exits with 3.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "IAP.h"
#include "IAPListener.h"
#include "VelmoraSandbox.h"

namespace {

class Answers : public velmora::IAPListener {
  public:
    void onGetProducts(int, const std::string&, const std::vector<velmora::ProductVo>&) override {}
    void onGetOwnedProducts(int code, const std::string&,
                            const std::vector<velmora::OwnedProductVo>& owned) override {
        std::string line = "owned " + std::to_string(code);
        for (const velmora::OwnedProductVo& item : owned) {
            line += " " + item.mItemId + "=" + item.mPurchaseId;
        }
        add(line);
    }
    void onPayment(int code, const std::string& text,
                   const velmora::PurchaseVo& purchase) override {
        add("payment " + std::to_string(code) + " id=" + purchase.mPurchaseId + " text=" + text);
    }
    void onConsumePurchasedItems(int code, const std::string& text,
                                 const std::vector<velmora::ConsumeVo>& results) override {
        std::string line = "consume " + std::to_string(code) + " text=" + text;
        for (const velmora::ConsumeVo& result : results) {
            line += " " + result.mPurchaseId + ":" + result.mStatusCode;
        }
        add(line);
    }

    // Prints the next answer, or that none came in time.
    void printNext(const char* what) {
        std::unique_lock<std::mutex> lock(mutex);
        if (!arrived.wait_for(lock, std::chrono::seconds(4), [&] { return !lines.empty(); })) {
            std::printf("%s: no answer\n", what);
        } else {
            std::printf("%s\n", lines.front().c_str());
            lines.erase(lines.begin());
        }
        std::fflush(stdout);
    }

  private:
    void add(const std::string& line) {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
        arrived.notify_all();
    }

    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<std::string> lines;
};

std::string folderOf(const std::string& path) {
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// Root writes into a folder whatever its mode says, so there the folder
// moves aside and a plain file takes its name: every write in it fails, as
// in a read-only folder. The store's open lock file is not disturbed.
bool stopWrites(const std::string& folder) {
    if (geteuid() != 0) {
        return chmod(folder.c_str(), 0555) == 0;
    }
    if (std::rename(folder.c_str(), (folder + ".away").c_str()) != 0) {
        return false;
    }
    std::FILE* plain = std::fopen(folder.c_str(), "w");
    return plain != nullptr && std::fclose(plain) == 0;
}

bool allowWrites(const std::string& folder) {
    if (geteuid() != 0) {
        return chmod(folder.c_str(), 0755) == 0;
    }
    return std::remove(folder.c_str()) == 0 &&
           std::rename((folder + ".away").c_str(), folder.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s STATE|- STEP...\n", argv[0]);
        return 2;
    }
    const std::string state = argv[1] == std::string("-") ? "" : argv[1];
    velmora::sandbox::SandboxVm::Options options;
    options.stateFile = state;
    options.quietLog = true;
    options.vmOptions = {"-Dvelmora.sandbox.answerDelayMs=5"};
    std::string error;
    std::unique_ptr<velmora::sandbox::SandboxVm> store =
        velmora::sandbox::SandboxVm::start(options, error);
    if (!store) {
        std::printf("start failed: %s\n", error.c_str());
        return 3;
    }
    std::printf("started, process %ld\n", static_cast<long>(getpid()));
    std::fflush(stdout);
    Answers answers;
    velmora::IAP::setListener(&answers);
    for (int i = 2; i < argc; ++i) {
        const std::string step = argv[i];
        const std::string::size_type colon = step.find(':');
        const std::string name = step.substr(0, colon);
        const std::string value = colon == std::string::npos ? "" : step.substr(colon + 1);
        if (name == "pay") {
            velmora::IAP::startPayment(value, "", false);
            answers.printNext("payment");
        } else if (name == "owned") {
            velmora::IAP::getOwnedList("all");
            answers.printNext("owned");
        } else if (name == "consume") {
            velmora::IAP::consumePurchasedItems(value);
            answers.printNext("consume");
        } else if (name == "readonly" || name == "writable") {
            const bool done =
                name == "readonly" ? stopWrites(folderOf(state)) : allowWrites(folderOf(state));
            std::printf("%s: %s\n", name.c_str(), done ? "done" : "failed");
        } else if (name == "sleep") {
            std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(value.c_str())));
        } else {
            std::fprintf(stderr, "unknown step %s\n", step.c_str());
            return 2;
        }
    }
    store.reset();
    velmora::IAP::removeListener();
    return 0;
}
