// Per-frame cost of the engine itself: 10,000 components with an Update and 1,000 routines
// that each wait one frame at a time. The components do almost nothing, so the figure is the
// frame loop's own overhead (list walks, guards, routine resumption).
#include <benchmark/benchmark.h>

#include <string>

#include "platform/core/core.h"

namespace {

class Ticker : public engine::Component {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

class Waiter : public engine::Component {
public:
    int steps = 0;
    engine::Routine Loop() {
        for (;;) {
            ++steps;
            co_await engine::NextFrame{};
        }
    }
};

void BM_Frame(benchmark::State& state) {
    const int components = static_cast<int>(state.range(0));
    const int routines = static_cast<int>(state.range(1));
    engine::Engine engine;
    for (int i = 0; i < components; ++i) engine::GameObject::Create("t")->AddComponent<Ticker>();
    auto* host = engine::GameObject::Create("routines");
    for (int i = 0; i < routines; ++i) {
        auto* w = host->AddComponent<Waiter>();
        w->StartCoroutine(w->Loop());
    }
    engine.Frame(1.0f / 60.0f);
    for (auto _ : state) engine.Frame(1.0f / 60.0f);
    state.SetLabel(std::to_string(components) + " updates, " + std::to_string(routines) + " routines; time is per frame");
}

}  // namespace

BENCHMARK(BM_Frame)->Args({10000, 1000})->Args({10000, 0})->Args({0, 1000})->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
