// The engine's debug log. Lines go to stderr as "[level] message"; tests capture them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

struct LogEntry {
    LogLevel level;
    std::string message;
};

namespace Debug {
void Log(std::string_view message);
void LogWarning(std::string_view message);
void LogError(std::string_view message);
}  // namespace Debug

// While a LogCapture lives, log lines are recorded (and, unless echo is set, not printed).
// Captures nest; the innermost one receives the lines. Main thread only.
class LogCapture {
public:
    explicit LogCapture(bool echo = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogEntry>& entries() const { return entries_; }
    bool Contains(LogLevel level, std::string_view fragment) const;
    int Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

private:
    friend void WriteLog(LogLevel, std::string_view);
    std::vector<LogEntry> entries_;
    bool echo_;
    LogCapture* outer_;
};

void WriteLog(LogLevel level, std::string_view message);

}  // namespace engine
