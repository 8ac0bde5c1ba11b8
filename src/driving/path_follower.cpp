#include "driving/path_follower.h"

#include <algorithm>
#include <cmath>

namespace citybus::driving {

namespace {

float Len(Vector2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }
float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

// The path continued straight past its end, so the aim point never stops short of it.
Vector2 Beyond(const DrivePath& p, float s) {
    if (s <= p.length()) return p.At(s);
    return p.At(p.length()) + p.TangentAt(p.length()) * (s - p.length());
}

}  // namespace

void PathFollower::SetPath(DrivePath path, bool reverse) {
    path_ = std::move(path);
    reverse_ = reverse;
    s_ = 0;
    arrived_ = false;
    speedError_ = 0;
}

engine::VehicleInputs PathFollower::Step(const VehicleView& v) {
    engine::VehicleInputs in;
    if (path_.empty()) {
        target_ = 0;
        in.brake = 1;
        return in;
    }
    const Vector2 motion = reverse_ ? v.forward * -1.0f : v.forward;
    const float moving = reverse_ ? -v.speed : v.speed;  // speed in the direction of travel
    // Progress is only ever searched ahead of where the vehicle was, so a path that passes
    // near itself (a loop round a block) is not cut short.
    s_ = path_.Project(v.origin, std::max(0.0f, s_ - 2.0f), 30.0f);
    crossTrack_ = CrossRight(path_.TangentAt(s_), v.origin - path_.At(s_));
    const float remaining = path_.length() - s_;

    // Steering: pure pursuit from the rear axle, whose path is a circle through the aim point.
    const Vector2 rear = v.origin + v.forward * v.rearAxle;
    const float sRear = path_.Project(rear, std::max(0.0f, s_ - std::fabs(v.rearAxle) - 4.0f), 30.0f);
    const float look = reverse_ ? 4.5f : std::clamp(3.5f + 0.55f * std::fabs(v.speed), 5.0f, 13.0f);
    const Vector2 aim = Beyond(path_, sRear + look);
    const Vector2 toAim = aim - rear;
    const float dist = std::max(Len(toAim), 0.5f);
    const float alpha = std::atan2(CrossRight(motion, toAim), Dot(motion, toAim));
    const float curvature = 2 * std::sin(alpha) / dist;
    float delta = std::atan(curvature * v.wheelbase) * engine::Mathf::Rad2Deg;
    // Backwards, the steered wheels trail: the same turn of the path needs the opposite lock.
    if (reverse_) delta = -delta;
    in.steer = std::clamp(delta / std::max(v.maxSteer, 1.0f), -1.0f, 1.0f);

    // Speed: the planned speed a little ahead, and a ramp down to a stop at the end.
    float target = path_.SpeedAt(s_ + 0.5f * std::fabs(v.speed));
    target = std::min(target, std::sqrt(2.0f * 0.9f * std::max(0.0f, remaining - 0.05f)));
    if (remaining > 0.3f) target = std::max(target, 0.6f);

    target_ = reverse_ ? -target : target;
    if (remaining < 0.1f || s_ >= path_.length() - 1e-3f) {
        target_ = 0;
        in.brake = 1;
        in.throttle = 0;
        if (std::fabs(v.speed) < 0.05f) arrived_ = true;
        return in;
    }
    arrived_ = false;
    const float error = target - moving;
    if (error > -0.35f) {
        speedError_ = std::clamp(speedError_ + error * 0.01f, -0.2f, 0.3f);
        // A feed-forward for rolling at the target speed, plus the error and its history.
        float pedal = std::clamp(0.16f + 0.05f * target + 0.45f * error + speedError_, 0.0f, 1.0f);
        in.throttle = reverse_ ? -pedal : pedal;
    } else {
        speedError_ = 0;
        in.brake = std::clamp(-error * 0.45f, 0.0f, 1.0f);
    }
    return in;
}

}  // namespace citybus::driving
