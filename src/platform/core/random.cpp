#include "platform/core/random.h"

#include <random>

namespace engine {
namespace {
// mt19937's output sequence is fixed by the C++ standard, so a seed gives the same draws with
// every standard library. The distributions below are written out by hand for the same
// reason: std::uniform_int_distribution and friends are implementation-defined and differ
// between libstdc++, libc++ and MSVC.
std::mt19937& Engine() {
    static std::mt19937 engine(Random::kDefaultSeed);
    return engine;
}
}  // namespace

void Random::InitState(std::uint32_t seed) { Engine().seed(seed); }

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps the result unbiased: draws at or above the largest multiple of span
    // below 2^32 are discarded (fewer than half of them, so the loop ends quickly).
    const std::uint64_t limit = (std::uint64_t{1} << 32) - (std::uint64_t{1} << 32) % span;
    std::uint64_t draw;
    do {
        draw = Engine()();
    } while (draw >= limit);
    return static_cast<int>(static_cast<std::int64_t>(min) + static_cast<std::int64_t>(draw % span));
}

float Random::value() {
    // 24 random bits, the float mantissa width, on an evenly spaced grid that includes 1.
    // The division is correctly rounded, so the top of the grid is exactly 1.0f.
    return static_cast<float>(Engine()() >> 8) / 16777215.0f;
}

float Random::Range(float min, float maxInclusive) {
    float r = min + (maxInclusive - min) * value();
    // min + (max - min) can round past max; the promise is a number between the bounds.
    float lo = min < maxInclusive ? min : maxInclusive, hi = min < maxInclusive ? maxInclusive : min;
    return r < lo ? lo : (r > hi ? hi : r);
}

}  // namespace engine
