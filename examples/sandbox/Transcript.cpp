/*
 * Formats each event as one block of text, a stamp followed by a message or by a heading with the
 * fields of the records, and prints it in a single locked write so that blocks from two threads do
 * not mix. The field overloads are picked by value type through velmora::visitFields, so a new
 * field type in a record may need an overload here.
 */
#include "Transcript.h"

#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <sstream>

namespace sandbox {

namespace {

// setw holds for the next item only, so it pads the name to 34 columns and leaves the value alone;
// a longer name is not cut.
void field(std::ostringstream& out, const char* name, const std::string& value) {
    out << "      " << std::left << std::setw(34) << name << " \"" << value << "\"\n";
}

void field(std::ostringstream& out, const char* name, double value) {
    out << "      " << std::left << std::setw(34) << name << ' ' << value << '\n';
}

// A plain int would be ambiguous between the double, int64 and bool overloads and fail to compile.
void field(std::ostringstream& out, const char* name, std::int64_t value) {
    out << "      " << std::left << std::setw(34) << name << ' ' << value << '\n';
}

void field(std::ostringstream& out, const char* name, bool value) {
    out << "      " << std::left << std::setw(34) << name << ' ' << (value ? "true" : "false")
        << '\n';
}

// Every field of the record, in the order of its list.
template <typename Record>
void fields(std::ostringstream& out, const Record& record) {
    velmora::visitFields(record, [&out](const char* name, const auto& value, auto /*conversion*/) {
        field(out, name, value);
    });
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

// No line break at the end, because listBlock continues the same line with the record count.
std::string heading(const std::string& operation, int code, const std::string& text) {
    std::ostringstream out;
    out << "<- " << operation << "(code " << code << ", text \"" << text << "\")";
    return out.str();
}

}  // namespace

// The constructing thread is the one labelled "game", so construct it on the thread that runs the
// game loop.
Transcript::Transcript()
    : start(std::chrono::steady_clock::now()), gameThread(std::this_thread::get_id()) {}

std::string Transcript::stamp() const {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ostringstream out;
    // Width 6 with three decimals turns 1.5 into " 1.500", which keeps the stamps aligned below
    // 100 seconds.
    out << '[' << std::fixed << std::setprecision(3) << std::setw(6) << seconds << "s "
        << (std::this_thread::get_id() == gameThread ? "game " : "store") << "] ";
    return out.str();
}

void Transcript::write(const std::string& block) {
    std::lock_guard<std::mutex> lock(mutex);
    std::fputs(block.c_str(), stdout);
    // Flushed at once so that a block is already out when the process is killed right after it.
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
