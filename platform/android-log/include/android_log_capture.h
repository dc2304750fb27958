// Test access to the Android log stand-in: while a LogCapture lives, every
// line written through __android_log_print (from any thread, from any module
// linked against the stand-in) is also kept in memory. Lines still go to
// standard error as well.
#pragma once

#include <string>
#include <vector>

namespace android_log {

struct LogLine {
    int priority;
    std::string tag;
    std::string message;
};

// Captures are process-wide: creating one clears the buffer, and lines are
// kept while at least one capture lives. Not meant to be nested in practice.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines kept so far, oldest first.
    std::vector<LogLine> lines() const;
    // The lines kept so far with this tag.
    std::vector<LogLine> lines(const std::string& tag) const;
    void clear();
};

}  // namespace android_log
