#include "driving/key_driver.h"

#include <algorithm>
#include <cmath>

namespace citybus::driving {

namespace {

constexpr float kStep = 1.0f / 60.0f;  // the wheel is foreseen in steps of one frame

float Axis(bool negative, bool positive) { return (positive ? 1.0f : 0.0f) - (negative ? 1.0f : 0.0f); }

}  // namespace

void KeyDriver::Release() {
    pending_.clear();
    held_ = decided_ = {};
    lastDecision_ = -1e9f;
}

Keys KeyDriver::Decide(float wantedSteer, float wantedSpeed, float wheel, float speed) const {
    Keys k;
    // Pedals, on the speed as it will be when the keys change: the key of the direction of
    // travel while too slow, the key against the motion while clearly too fast, and none in
    // between (the bus coasts, and standing still it holds without a key; a brake key held at
    // a standstill would start it the other way).
    const float foreseen = speed + accel_ * reactionDelay;
    const float dir = wantedSpeed > 0.05f ? 1.0f : wantedSpeed < -0.05f ? -1.0f : 0.0f;
    const float moving = dir != 0 ? foreseen * dir : 0;  // along the direction of travel
    if (dir != 0 && std::fabs(wantedSpeed) - moving > 0.3f) {
        (dir > 0 ? k.up : k.down) = true;
    } else if (dir != 0 ? moving - std::fabs(wantedSpeed) > 0.5f && speed * dir > 0.3f : std::fabs(speed) > 0.3f) {
        (speed > 0 ? k.down : k.up) = true;
    }

    // The wheel when this decision reaches the keys: still under the latest decision until then.
    auto run = [&](float w, float target, float seconds, float* sum) {
        for (float t = 0; t < seconds; t += kStep) {
            w = engine::PlayerVehicleControls::Approach(w, target, steerSpeed, steerReturnSpeed, kStep);
            if (sum) *sum += w;
        }
        return w;
    };
    const float atEffect = run(wheel, Axis(decided_.left, decided_.right), reactionDelay, nullptr);
    float best = 1e9f;
    for (float option : {0.0f, -1.0f, 1.0f}) {
        float sum = 0;
        run(atEffect, option, decisionInterval, &sum);
        const float mean = sum / std::max(1.0f, std::round(decisionInterval / kStep));
        // Letting go wins ties: no key is the calmer hand.
        const float miss = std::fabs(mean - wantedSteer) + (option != 0 ? 0.02f : 0.0f);
        if (miss < best) {
            best = miss;
            k.left = option < 0;
            k.right = option > 0;
        }
    }
    return k;
}

Keys KeyDriver::Step(float now, float wantedSteer, float wantedSpeed, float wheel, float speed) {
    if (now - lastDecision_ >= decisionInterval - 1e-4f) {
        const float since = now - lastDecision_;
        accel_ = since < 1.0f ? (speed - lastSpeed_) / since : 0;
        lastSpeed_ = speed;
        decided_ = Decide(wantedSteer, wantedSpeed, wheel, speed);
        pending_.push_back({now + reactionDelay, decided_});
        lastDecision_ = now;
    }
    while (!pending_.empty() && pending_.front().at <= now + 1e-4f) {
        held_ = pending_.front().keys;
        pending_.pop_front();
    }
    return held_;
}

}  // namespace citybus::driving
