/*
 * Appends each custom event to a file as one line of JSON, moving the file aside first when the
 * line would take it past the size cap. Analytics::CustomEvent forwards to the service registered
 * in a file-wide pointer; the service builds the line, creates the directory, lets Rotate make
 * room and then writes. The file is opened and closed for every event, so no descriptor or buffer
 * is held between calls. File errors go through Failed and come back as false.
 */
#include "platform/analytics/analytics.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/log.h"

namespace engine::analytics {

namespace {

AnalyticsService* currentService = nullptr;

std::string NowText() {
    const auto now = std::chrono::system_clock::now();
    // Whole milliseconds are split for UtcTimestamp: 1500 becomes second 1 and 500 ms.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    return UtcTimestamp(static_cast<std::time_t>(ms / 1000), static_cast<int>(ms % 1000));
}

}  // namespace

std::string UtcTimestamp(std::time_t seconds, int milliseconds) {
    std::tm tm{};
    // gmtime_r fills the local tm instead of shared static storage. Its years count from 1900 and
    // its months from 0, hence the additions below.
    gmtime_r(&seconds, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec, milliseconds);
    return text;
}

AnalyticsService::AnalyticsService(std::filesystem::path dataDir) : AnalyticsService(std::move(dataDir), Options{}) {}

AnalyticsService::AnalyticsService(std::filesystem::path dataDir, Options options) : options_(std::move(options)) {
    // An empty dataDir leaves file_ empty, which CustomEvent takes as the sign to drop events.
    if (!dataDir.empty()) file_ = dataDir / kFileName;
    currentService = this;
}

AnalyticsService::~AnalyticsService() {
    // An older service that goes away must not unregister a newer one.
    if (currentService == this) currentService = nullptr;
}

AnalyticsService* AnalyticsService::Current() { return currentService; }

void AnalyticsService::Failed(const std::string& what) {
    if (failureLogged_) return;
    failureLogged_ = true;
    Debug::LogError("analytics: " + what + "; events are not being kept (further failures are not logged)");
}

// Returns true when the caller may go on to append, whether or not a rename was needed.
bool AnalyticsService::Rotate(std::uintmax_t incoming) {
    struct stat st{};
    if (::stat(file_.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;  // nothing to rotate yet
        Failed("cannot read " + file_.string() + ": " + std::strerror(errno));
        return false;
    }
    const auto size = static_cast<std::uintmax_t>(st.st_size);
    // With a cap of 100 and 90 bytes in the file, a line of 10 still fits and one of 11 rotates.
    // An empty file stays, so a line longer than the cap still gets written.
    if (size == 0 || size + incoming <= options_.maxBytes) return true;
    std::filesystem::path older = file_;
    older += ".1";
    // rename replaces an existing ".1" file by itself, so no delete is needed first.
    if (::rename(file_.c_str(), older.c_str()) != 0) {
        Failed("cannot rename " + file_.string() + " to " + older.string() + ": " + std::strerror(errno));
        return false;
    }
    return true;
}

bool AnalyticsService::CustomEvent(const std::string& name, const Parameters& parameters) {
    if (file_.empty()) return false;
    nlohmann::json params = nlohmann::json::object();
    // The visit passes on the type the variant holds, so 4 is stored as a number and true as a
    // boolean, not as text.
    for (const auto& p : parameters) std::visit([&](const auto& v) { params[p.first] = v; }, p.second);
    nlohmann::json event{{"time", options_.clock ? options_.clock() : NowText()}, {"name", name}, {"parameters", params}};
    // Bad UTF-8 in a player's text must not cost the event.
    const std::string line = event.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";

    // The error code keeps this from throwing. It is not checked because a missing directory makes
    // the open below fail, and that is reported.
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Must come before the open: a descriptor opened earlier would follow the renamed file.
    if (!Rotate(line.size())) return false;
    const int fd = ::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        Failed("cannot open " + file_.string() + ": " + std::strerror(errno));
        return false;
    }
    // One write: with O_APPEND the line lands whole at the end, never interleaved with another.
    ssize_t written;
    // An interrupted write that returned -1 stored nothing, so repeating it cannot duplicate the
    // line.
    do {
        written = ::write(fd, line.data(), line.size());
    } while (written < 0 && errno == EINTR);
    // Saved before close, which may overwrite errno.
    const int writeErr = written < 0 ? errno : 0;
    ::close(fd);
    // Catches both -1 and a partial write; only the first has an errno to report.
    if (written != static_cast<ssize_t>(line.size())) {
        Failed("cannot write " + file_.string() + ": " + (writeErr ? std::strerror(writeErr) : "short write"));
        return false;
    }
    return true;
}

void Analytics::CustomEvent(const std::string& name, const Parameters& parameters) {
    if (AnalyticsService* s = AnalyticsService::Current()) s->CustomEvent(name, parameters);
}

}  // namespace engine::analytics
