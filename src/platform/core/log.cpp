/*
 * Routes each message through one function, which records it in the innermost live capture, prints
 * it to stderr, or does both.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace engine {
namespace {
// Top of a stack linked through outer_; null means lines are only printed.
LogCapture* g_capture = nullptr;

const char* LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}
}  // namespace

void WriteLog(LogLevel level, std::string_view message) {
    if (g_capture) {
        g_capture->entries_.push_back({level, std::string(message)});
        if (!g_capture->echo_) return;
    }
    // The precision argument bounds the read, since a string_view need not end in a null
    // character.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
}

namespace Debug {
void Log(std::string_view message) { WriteLog(LogLevel::Info, message); }
void LogWarning(std::string_view message) { WriteLog(LogLevel::Warning, message); }
void LogError(std::string_view message) { WriteLog(LogLevel::Error, message); }
}  // namespace Debug

// outer_ saves the previous capture before the body replaces it. The destructor restores that
// pointer, so captures must end in reverse order of creation.
LogCapture::LogCapture(bool echo) : echo_(echo), outer_(g_capture) { g_capture = this; }
LogCapture::~LogCapture() { g_capture = outer_; }

bool LogCapture::Contains(LogLevel level, std::string_view fragment) const {
    for (const auto& e : entries_)
        if (e.level == level && e.message.find(fragment) != std::string::npos) return true;
    return false;
}

int LogCapture::Count(LogLevel level) const {
    int n = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& e : entries_) n += e.level == level;
    return n;
}

}  // namespace engine
