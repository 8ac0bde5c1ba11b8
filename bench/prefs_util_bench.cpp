// Cost of one PlayerPrefsUtil::Coins read (three cipher calls: name, default, value) and one write
// (two: name, value) over an in-memory store, with the cipher's derived-key cache on and off, and
// the ratio between the two. Nothing here asserts a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/core/prefs.h"
#include "progress/player_prefs_util.h"
#include "progress/string_cipher_util.h"

namespace {

using Orvane::Utils::PlayerPrefsUtil;
using Orvane::Utils::StringCipherUtil;

void BM_CoinsRead(benchmark::State& state) {
    engine::PreferenceStore store;
    engine::PreferenceStore::SetCurrent(&store);
    PlayerPrefsUtil::SetCoins(1234);
    StringCipherUtil::SetKeyCacheEnabled(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(PlayerPrefsUtil::Coins());
    StringCipherUtil::SetKeyCacheEnabled(true);
    engine::PreferenceStore::SetCurrent(nullptr);
}

void BM_CoinsWrite(benchmark::State& state) {
    engine::PreferenceStore store;
    engine::PreferenceStore::SetCurrent(&store);
    StringCipherUtil::SetKeyCacheEnabled(state.range(0) != 0);
    int coins = 0;
    // A changing value, so every write really replaces the entry.
    for (auto _ : state) PlayerPrefsUtil::SetCoins(coins++ & 1023);
    StringCipherUtil::SetKeyCacheEnabled(true);
    engine::PreferenceStore::SetCurrent(nullptr);
}

BENCHMARK(BM_CoinsRead)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoinsWrite)->ArgName("cache")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                microseconds[r.benchmark_name()] = r.GetAdjustedRealTime();  // in the run's unit (µs)
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> microseconds;
};

void PrintRatio(const RatioReporter& reporter, const char* what, const std::string& base) {
    auto cached = reporter.microseconds.find(base + "/cache:1");
    auto uncached = reporter.microseconds.find(base + "/cache:0");
    if (cached == reporter.microseconds.end() || uncached == reporter.microseconds.end()) return;
    std::printf("%s: %.2f us with the key cache, %.2f us without; without/with = %.1f\n", what, cached->second,
                uncached->second, uncached->second / cached->second);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    PrintRatio(reporter, "PlayerPrefsUtil::Coins read", "BM_CoinsRead");
    PrintRatio(reporter, "PlayerPrefsUtil::SetCoins write", "BM_CoinsWrite");
    return 0;
}
