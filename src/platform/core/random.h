// The game's one random source. Every draw in the game goes through it, so a run is
// reproducible from its seed (--seed N calls InitState before the first scene loads).
// Main thread only.
#pragma once

#include <cstdint>

namespace engine {

class Random {
public:
    // The seed used until InitState is called; a fixed value, so unseeded runs repeat too.
    static constexpr std::uint32_t kDefaultSeed = 5489u;

    static void InitState(std::uint32_t seed);

    // A whole number in [min, maxExclusive); min itself when maxExclusive <= min.
    static int Range(int min, int maxExclusive);
    // A number between min and max, both ends included; the bounds may come in either order.
    static float Range(float min, float maxInclusive);
    // A number in [0, 1], both ends included.
    static float value();
};

}  // namespace engine
