#include "Transcript.h"

#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace sandbox {

namespace {

void field(std::ostringstream& out, const char* name, const std::string& value) {
    out << "      " << std::left << std::setw(34) << name << " \"" << value << "\"\n";
}

void field(std::ostringstream& out, const char* name, double value) {
    out << "      " << std::left << std::setw(34) << name << ' ' << value << '\n';
}

void field(std::ostringstream& out, const char* name, std::int64_t value) {
    out << "      " << std::left << std::setw(34) << name << ' ' << value << '\n';
}

void field(std::ostringstream& out, const char* name, bool value) {
    out << "      " << std::left << std::setw(34) << name << ' ' << (value ? "true" : "false")
        << '\n';
}

void baseFields(std::ostringstream& out, const velmora::BaseVo& item) {
    field(out, "mItemId", item.mItemId);
    field(out, "mItemName", item.mItemName);
    field(out, "mItemPrice", item.mItemPrice);
    field(out, "mItemPriceString", item.mItemPriceString);
    field(out, "mCurrencyUnit", item.mCurrencyUnit);
    field(out, "mCurrencyCode", item.mCurrencyCode);
    field(out, "mItemDesc", item.mItemDesc);
    field(out, "mType", item.mType);
    field(out, "mConsumableYN", item.mConsumableYN);
}

void fields(std::ostringstream& out, const velmora::ProductVo& product) {
    baseFields(out, product);
    field(out, "mSubscriptionDurationUnit", product.mSubscriptionDurationUnit);
    field(out, "mSubscriptionDurationMultiplier", product.mSubscriptionDurationMultiplier);
    field(out, "mItemImageUrl", product.mItemImageUrl);
    field(out, "mItemDownloadUrl", product.mItemDownloadUrl);
    field(out, "mReserved1", product.mReserved1);
    field(out, "mReserved2", product.mReserved2);
    field(out, "mFreeTrialPeriod", product.mFreeTrialPeriod);
}

void fields(std::ostringstream& out, const velmora::OwnedProductVo& owned) {
    baseFields(out, owned);
    field(out, "mPaymentId", owned.mPaymentId);
    field(out, "mPurchaseId", owned.mPurchaseId);
    field(out, "mPurchaseDate", owned.mPurchaseDate);
    field(out, "mPassThroughParam", owned.mPassThroughParam);
    field(out, "mSubscriptionEndDate", owned.mSubscriptionEndDate);
}

void fields(std::ostringstream& out, const velmora::PurchaseVo& purchase) {
    baseFields(out, purchase);
    field(out, "mPaymentId", purchase.mPaymentId);
    field(out, "mPurchaseId", purchase.mPurchaseId);
    field(out, "mPurchaseDate", purchase.mPurchaseDate);
    field(out, "mVerifyUrl", purchase.mVerifyUrl);
    field(out, "mPassThroughParam", purchase.mPassThroughParam);
    field(out, "mItemImageUrl", purchase.mItemImageUrl);
    field(out, "mItemDownloadUrl", purchase.mItemDownloadUrl);
    field(out, "mReserved1", purchase.mReserved1);
    field(out, "mReserved2", purchase.mReserved2);
}

void fields(std::ostringstream& out, const velmora::ConsumeVo& result) {
    field(out, "mPurchaseId", result.mPurchaseId);
    field(out, "mStatusString", result.mStatusString);
    field(out, "mStatusCode", result.mStatusCode);
}

template <typename Record>
std::string listBlock(const std::string& heading, const char* recordName,
                      const std::vector<Record>& records) {
    std::ostringstream out;
    out << heading << ", " << records.size() << " record(s)\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        out << "    [" << i << "] " << recordName << '\n';
        fields(out, records[i]);
    }
    return out.str();
}

std::string heading(const std::string& operation, int code, const std::string& text) {
    std::ostringstream out;
    out << "<- " << operation << "(code " << code << ", text \"" << text << "\")";
    return out.str();
}

}  // namespace

Transcript::Transcript()
    : start(std::chrono::steady_clock::now()), gameThread(std::this_thread::get_id()) {}

std::string Transcript::stamp() const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ostringstream out;
    out << '[' << std::fixed << std::setprecision(3) << std::setw(6) << seconds << "s "
        << (std::this_thread::get_id() == gameThread ? "game " : "store") << "] ";
    return out.str();
}

void Transcript::write(const std::string& block) {
    std::lock_guard<std::mutex> lock(mutex);
    std::fputs(block.c_str(), stdout);
    std::fflush(stdout);
}

void Transcript::line(const std::string& text) {
    write(stamp() + text + "\n");
}

void Transcript::answer(const std::string& operation, int code, const std::string& text,
                        const std::vector<velmora::ProductVo>& products) {
    write(stamp() + listBlock(heading(operation, code, text), "ProductVo", products));
}

void Transcript::answer(const std::string& operation, int code, const std::string& text,
                        const std::vector<velmora::OwnedProductVo>& ownedProducts) {
    write(stamp() + listBlock(heading(operation, code, text), "OwnedProductVo", ownedProducts));
}

void Transcript::answer(const std::string& operation, int code, const std::string& text,
                        const velmora::PurchaseVo& purchase) {
    std::ostringstream out;
    out << stamp() << heading(operation, code, text) << '\n' << "    PurchaseVo\n";
    fields(out, purchase);
    write(out.str());
}

void Transcript::answer(const std::string& operation, int code, const std::string& text,
                        const std::vector<velmora::ConsumeVo>& results) {
    write(stamp() + listBlock(heading(operation, code, text), "ConsumeVo", results));
}

}  // namespace sandbox
