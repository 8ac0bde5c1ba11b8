// The analytics service: custom events with parameters, appended as JSON lines to
// DATA_DIR/analytics.jsonl, one line and one write per event:
//
//   {"time":"2026-12-25T07:26:07.123Z","name":"rate_app","parameters":{"rate_app":4}}
//
// The file is capped: when an event would take it past the cap it is renamed to
// analytics.jsonl.1 (replacing the older one) and a new file begins, so at most about twice the
// cap is kept. A failed write is logged once per service and never reaches the caller: play goes
// on and later events are tried again.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace engine::analytics {

using ParameterValue = std::variant<std::int64_t, double, bool, std::string>;
// In the order given; a name given twice keeps its last value.
using Parameters = std::vector<std::pair<std::string, ParameterValue>>;

class AnalyticsService {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr std::uintmax_t kDefaultMaxBytes = 1 << 20;

    struct Options {
        std::uintmax_t maxBytes = kDefaultMaxBytes;
        // The event's time text; UTC with milliseconds when null.
        std::function<std::string()> clock;
    };

    // `dataDir` empty: events are dropped (nowhere to keep them). The newest service is current.
    explicit AnalyticsService(std::filesystem::path dataDir);
    AnalyticsService(std::filesystem::path dataDir, Options options);
    ~AnalyticsService();
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    static AnalyticsService* Current();

    // Returns whether the line was written.
    bool CustomEvent(const std::string& name, const Parameters& parameters);

    const std::filesystem::path& file() const { return file_; }

private:
    bool Rotate(std::uintmax_t incoming);
    void Failed(const std::string& what);

    std::filesystem::path file_;
    Options options_;
    bool failureLogged_ = false;
};

// What game code calls: forwards to the current service; without one the event is dropped.
class Analytics {
public:
    static void CustomEvent(const std::string& name, const Parameters& parameters = {});
};

// "2026-12-25T07:26:07.123Z" for a UTC time with milliseconds.
std::string UtcTimestamp(std::time_t seconds, int milliseconds);

}  // namespace engine::analytics
