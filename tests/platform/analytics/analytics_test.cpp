/*
 * Checks that analytics events end up as one JSON object per line in a file under a data
 * directory, that the file is capped and rotated, and that write failures never reach the caller
 * as more than a false result. Events enter through the service itself or through the static
 * Analytics call, which finds the live service without being handed it. Each test reads the files
 * back from a temporary directory that the fixture removes before and after.
 */
#include "platform/analytics/analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/core/log.h"

namespace {

namespace fs = std::filesystem;
using engine::analytics::AnalyticsService;
using engine::analytics::Parameters;

// A line that is not valid JSON throws and so fails the test, while a file that cannot be opened
// gives an empty list.
std::vector<nlohmann::json> Lines(const fs::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

class AnalyticsTest : public ::testing::Test {
protected:
    // The process id keeps test processes running side by side apart, and the first removal clears
    // what an aborted run with the same id left behind.
    AnalyticsTest() : dir_(fs::temp_directory_path() / ("citybus-analytics-" + std::to_string(::getpid()))) { fs::remove_all(dir_); }
    ~AnalyticsTest() override { fs::remove_all(dir_); }
    // A fixed clock makes whole lines comparable and keeps their length steady for the size cap.
    AnalyticsService::Options Fixed(std::uintmax_t maxBytes = AnalyticsService::kDefaultMaxBytes) {
        return {maxBytes, [] { return std::string("2026-12-25T07:00:00.000Z"); }};
    }
    engine::LogCapture log_;
    fs::path dir_;
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineWithTimeNameAndParameters) {
    AnalyticsService service(dir_, Fixed());
    engine::analytics::Analytics::CustomEvent("rate_app", {{"rate_app", std::int64_t{4}}});
    engine::analytics::Analytics::CustomEvent("rate_type", {{"rate_type", std::string("Rate later")}});
    // Text a player typed: quotes, a newline and bytes that are not UTF-8 stay one valid line.
    EXPECT_TRUE(service.CustomEvent("odd", {{"text", std::string("a \"b\"\nc \xff")}, {"ok", true}, {"x", 1.5}}));
    auto lines = Lines(dir_ / "analytics.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], nlohmann::json::parse(R"({"time":"2026-12-25T07:00:00.000Z","name":"rate_app","parameters":{"rate_app":4}})"));
    EXPECT_EQ(lines[1]["parameters"]["rate_type"], "Rate later");
    // The stray byte 0xFF comes back as U+FFFD, whose UTF-8 form is EF BF BD; the quotes and the
    // newline survive unchanged.
    EXPECT_EQ(lines[2]["parameters"]["text"], "a \"b\"\nc \xEF\xBF\xBD");
    EXPECT_EQ(lines[2]["parameters"]["ok"], true);
    EXPECT_EQ(lines[2]["parameters"]["x"], 1.5);
    EXPECT_EQ(engine::analytics::UtcTimestamp(0, 7), "1970-01-01T00:00:00.007Z");
}

TEST_F(AnalyticsTest, TheFileIsCappedAndRotatedOnceToDotOne) {
    // A line takes about 68 bytes, so some four fit in 300 and twelve events force more than one
    // rotation. The oldest events are dropped then, which is why only the join between the two
    // files is checked.
    AnalyticsService service(dir_, Fixed(300));
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(service.CustomEvent("e", {{"i", std::int64_t{i}}}));
    const fs::path file = dir_ / "analytics.jsonl";
    const fs::path older = dir_ / "analytics.jsonl.1";
    EXPECT_LE(fs::file_size(file), 300u);
    EXPECT_LE(fs::file_size(older), 300u);
    EXPECT_FALSE(fs::exists(dir_ / "analytics.jsonl.2"));
    auto newest = Lines(file), previous = Lines(older);
    ASSERT_FALSE(newest.empty());
    ASSERT_FALSE(previous.empty());
    EXPECT_EQ(newest.back()["parameters"]["i"], 11);
    // Nothing lost between the two files: the older file ends where the newer begins.
    EXPECT_EQ(previous.back()["parameters"]["i"].get<int>() + 1, newest.front()["parameters"]["i"].get<int>());
}

TEST_F(AnalyticsTest, AWriteFailureIsLoggedOnceAndPlayGoesOn) {
    fs::create_directories(dir_.parent_path());
    // A plain file at this path makes it impossible to create the directory.
    std::ofstream(dir_) << "a file where the data dir should be";
    AnalyticsService service(dir_, Fixed());
    EXPECT_FALSE(service.CustomEvent("a", {}));
    EXPECT_FALSE(service.CustomEvent("b", {}));
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 1);
    // Once the disk is fine again, events are kept again.
    fs::remove(dir_);
    // The same service recovers without a reset, so it has to create the directory when an event
    // is written and not just at construction.
    EXPECT_TRUE(service.CustomEvent("c", {}));
    EXPECT_EQ(Lines(dir_ / "analytics.jsonl").size(), 1u);
}

TEST_F(AnalyticsTest, WithoutADataDirOrAServiceEventsAreDropped) {
    engine::analytics::Analytics::CustomEvent("nobody", {});  // no service: nothing happens
    // An empty path means there is no data directory: events are refused, but this is not logged
    // as an error.
    AnalyticsService service{fs::path()};
    EXPECT_FALSE(service.CustomEvent("x", {}));
    EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0);
}

}  // namespace
