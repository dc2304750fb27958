/*
 * Formats each line before taking the lock, then under one process-wide mutex echoes it and, while
 * a capture is alive, appends it to a single buffer. LogCapture objects hold no lines themselves:
 * they raise and lower a count, and they read or clear that shared buffer. Readers get copies, so
 * a test can walk through them while other threads go on logging.
 */
#include <android/log.h>
#include <android_log_capture.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct CaptureState {
    std::mutex mutex;
    // Number of live LogCapture objects; guarded by the mutex, as the lines are.
    int active = 0;
    std::vector<android_log::LogLine> lines;
};

// Never destroyed: threads may still log while the process exits.
CaptureState& state() {
    static CaptureState* s = new CaptureState;
    return *s;
}

// VELMORA_DESKTOP_LOG=quiet keeps the lines off stderr; a capture still
// gets them. Read once, before the first line.
bool echoed() {
    static const bool echo = [] {
        const char* setting = std::getenv("VELMORA_DESKTOP_LOG");
        return setting == nullptr || std::string(setting) != "quiet";
    }();
    return echo;
}

// Unknown, default and silent priorities have no letter of their own and show as '?'.
char priorityLetter(int prio) {
    switch (prio) {
        case ANDROID_LOG_VERBOSE:
            return 'V';
        case ANDROID_LOG_DEBUG:
            return 'D';
        case ANDROID_LOG_INFO:
            return 'I';
        case ANDROID_LOG_WARN:
            return 'W';
        case ANDROID_LOG_ERROR:
            return 'E';
        case ANDROID_LOG_FATAL:
            return 'F';
        default:
            return '?';
    }
}

std::string format(const char* fmt, va_list args) {
    // A va_list can be walked only once, so the sizing pass uses a copy and leaves args fresh for
    // the pass that writes.
    va_list sizing;
    va_copy(sizing, args);
    const int size = std::vsnprintf(nullptr, 0, fmt, sizing);
    va_end(sizing);
    // Zero is an empty message and a negative size a formatting error; both give an empty string.
    if (size <= 0) {
        return std::string();
    }
    // vsnprintf also writes a terminator: "abc" needs a buffer of 4, which is then cut back to 3.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), fmt, args);
    text.resize(static_cast<size_t>(size));
    return text;
}

}  // namespace

extern "C" int __android_log_print(int prio, const char* tag, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const std::string message = fmt ? format(fmt, args) : std::string();
    va_end(args);
    const std::string tagText = tag ? tag : "";

    // One write per line keeps lines of concurrent threads whole.
    std::string line;
    line.reserve(tagText.size() + message.size() + 4);
    line += priorityLetter(prio);
    line += '/';
    line += tagText;
    line += ": ";
    line += message;
    line += '\n';

    CaptureState& s = state();
    // Held across both the write and the append, so captured lines have the same order as those on
    // standard error.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (echoed()) {
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
    }
    if (s.active > 0) {
        s.lines.push_back(android_log::LogLine{prio, tagText, message});
    }
    // Counts the bytes of the message alone, without priority, tag or newline.
    return static_cast<int>(message.size());
}

namespace android_log {

LogCapture::LogCapture() {
    CaptureState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    ++s.active;
    s.lines.clear();
}

LogCapture::~LogCapture() {
    CaptureState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Only the end of the last live capture drops the lines.
    if (--s.active == 0) {
        s.lines.clear();
    }
}

std::vector<LogLine> LogCapture::lines() const {
    CaptureState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.lines;
}

std::vector<LogLine> LogCapture::lines(const std::string& tag) const {
    CaptureState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<LogLine> selected;
    for (const LogLine& line : s.lines) {
        if (line.tag == tag) {
            selected.push_back(line);
        }
    }
    return selected;
}

void LogCapture::clear() {
    CaptureState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.lines.clear();
}

}  // namespace android_log
