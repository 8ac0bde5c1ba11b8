// The hands of a person at a keyboard, for the human-limited driver: the continuous demands a
// plan asks for become four on/off keys (up, down, left, right), decided at most every
// `decisionInterval` seconds and reaching the keys only `reactionDelay` seconds after the
// decision. Between decisions the keys stay as they are. It never proportions a demand: a half
// turn of the wheel is a key held for a moment and then let go, as a player does.
//
// The keys go to the vehicle through the player's own controls (PlayerVehicleControls), whose
// wheel turns towards a held key at a limited rate and returns to the centre when it is let
// go; the decision picks, of left, right or neither, the key whose wheel position over the
// coming decision period comes nearest to the wanted one.
#pragma once

#include <deque>

#include "platform/vehicle/vehicle_input.h"

namespace citybus::driving {

struct Keys {
    bool up = false, down = false, left = false, right = false;
    bool operator==(const Keys&) const = default;
};

class KeyDriver {
public:
    float decisionInterval = 0.2f;  // seconds between two decisions, at least
    float reactionDelay = 0.25f;    // seconds from a decision to the keys
    // The rates of the wheel under the keys (PlayerVehicleControls' defaults).
    float steerSpeed = 1.6f, steerReturnSpeed = 3.0f;

    // What a driver sees and feels at `now` (game seconds): the wheel position the plan asks
    // for and the one it has (-1…1), the speed it asks for and the one it has (m/s along the
    // vehicle's forward axis, negative backwards). Returns the keys held at `now`.
    Keys Step(float now, float wantedSteer, float wantedSpeed, float wheel, float speed);
    // Everything let go at once (a hand off the keys); the next decision may come at once.
    void Release();
    // Game time of the latest decision, or a large negative value before the first.
    float lastDecision() const { return lastDecision_; }
    const Keys& held() const { return held_; }

private:
    struct Pending {
        float at;
        Keys keys;
    };
    Keys Decide(float wantedSteer, float wantedSpeed, float wheel, float speed) const;

    std::deque<Pending> pending_;
    Keys held_;
    Keys decided_;               // the latest decision, held or still on its way
    float lastDecision_ = -1e9f;
    float lastSpeed_ = 0;  // at the latest decision: the change since shows the acceleration
    float accel_ = 0;
};

}  // namespace citybus::driving
