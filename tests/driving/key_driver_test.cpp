// The human-limited driver's hands: on/off keys only, decisions no closer than the decision
// interval, and every decision reaching the keys a reaction delay later.
#include <gtest/gtest.h>

#include <vector>

#include "driving/key_driver.h"

namespace {

using citybus::driving::KeyDriver;
using citybus::driving::Keys;

constexpr float kDt = 1.0f / 60.0f;

TEST(KeyDriver, KeysChangeOnlyAReactionDelayAfterADecisionAndNoMoreOftenThanDecisions) {
    KeyDriver hands;
    // A plan that flips its wish every frame: left and right, fast and stopped.
    std::vector<float> changes;
    Keys last;
    for (int f = 0; f < 600; ++f) {
        const float t = f * kDt;
        const bool odd = (f / 7) % 2 == 1;  // out of step with the decisions
        const Keys k = hands.Step(t, odd ? 1.0f : -1.0f, odd ? 8.0f : -3.0f, 0.0f, 0.0f);
        if (!(k == last)) changes.push_back(t);
        last = k;
    }
    ASSERT_GE(changes.size(), 5u) << "the wishes never reached the keys";
    EXPECT_GE(changes.front(), hands.reactionDelay - 1e-4f) << "a key moved before the hand could react";
    for (size_t i = 1; i < changes.size(); ++i)
        EXPECT_GE(changes[i] - changes[i - 1], hands.decisionInterval - kDt / 2) << "keys changed twice within one decision at " << changes[i];
}

TEST(KeyDriver, PedalsFollowTheSpeedWithOnOffKeys) {
    struct Case {
        const char* what;
        float wanted, speed;
        bool up, down;
    };
    const Case cases[] = {
        {"pulling away", 5, 0, true, false},
        {"at the wanted speed", 5, 5, false, false},
        {"too fast: brake against the motion", 2, 5, false, true},
        {"standing and asked to stand: no key, or it would roll", 0, 0, false, false},
        {"asked to stop while rolling on", 0, 3, false, true},
        {"asked to stop while rolling back", 0, -2, true, false},
        {"backing out", -2, 0, false, true},
        {"backing at the wanted speed", -2, -2, false, false},
        {"backing too fast", -1, -3, true, false},
    };
    for (const Case& c : cases) {
        KeyDriver hands;
        Keys k;
        // Steady wishes: the keys after the delay are the decision's.
        for (float t = 0; t < 0.5f; t += kDt) k = hands.Step(t, 0, c.wanted, 0, c.speed);
        EXPECT_EQ(k.up, c.up) << c.what;
        EXPECT_EQ(k.down, c.down) << c.what;
    }
}

TEST(KeyDriver, SteersWithTheKeyThatBringsTheWheelNearestAndLetsGoWhenStraight) {
    struct Case {
        const char* what;
        float wanted, wheel;
        bool left, right;
    };
    const Case cases[] = {
        {"straight ahead, wheel centred", 0, 0, false, false},
        {"a right turn", 0.8f, 0, false, true},
        {"a left turn", -0.8f, 0, true, false},
        {"turned right, wanted straight: letting go brings it back", 0, 0.9f, false, false},
        {"turned right, wanted a little right: the wheel runs back by the time the key moves", 0.3f, 0.9f, false, true},
        {"held at full lock", 1.0f, 1.0f, false, true},
    };
    for (const Case& c : cases) {
        KeyDriver hands;
        const Keys k = [&] {
            Keys held;
            for (float t = 0; t < 0.3f; t += kDt) held = hands.Step(t, c.wanted, 0, c.wheel, 0);
            return held;
        }();
        EXPECT_EQ(k.left, c.left) << c.what;
        EXPECT_EQ(k.right, c.right) << c.what;
    }
}

TEST(KeyDriver, ReleaseLetsGoOfEverythingAtOnce) {
    KeyDriver hands;
    Keys k;
    for (float t = 0; t < 0.5f; t += kDt) k = hands.Step(t, 1, 5, 0, 0);
    ASSERT_TRUE(k.up && k.right);
    hands.Release();
    EXPECT_EQ(hands.held(), Keys{});
    // The next decision comes at once, and reaches the keys after the delay again.
    EXPECT_EQ(hands.Step(0.5f, 1, 5, 0, 0), Keys{});
    EXPECT_FLOAT_EQ(hands.lastDecision(), 0.5f);
}

}  // namespace
