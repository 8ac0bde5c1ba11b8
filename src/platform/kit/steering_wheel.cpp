/*
 * Turns drags round the element's centre into a steering angle. A press records the pointer and
 * its starting angle, each drag of that pointer applies the change since the last one, and Update
 * eases the angle back to zero while nothing holds the wheel, then writes it to the rotation.
 */
#include "platform/kit/steering_wheel.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/ui/rect_transform.h"

namespace engine {

namespace {
}

float SteeringWheel::GetClampedValue() const {
    return maxSteerAngle > 0 ? Mathf::Clamp(angle_ / maxSteerAngle, -1.0f, 1.0f) : 0.0f;
}

float SteeringWheel::AngleAround(Vector2 p) const {
    auto* rt = dynamic_cast<RectTransform*>(&transform());
    Vector2 c = rt ? rt->worldRect().center() : Vector2{transform().position().x, transform().position().y};
    return std::atan2(p.y - c.y, p.x - c.x) * Mathf::Rad2Deg;
}

void SteeringWheel::OnPointerDown(PointerEventData& e) {
    if (held_) return;
    held_ = true;
    pointerId_ = e.pointerId;
    lastPointerAngle_ = AngleAround(e.position);
}

void SteeringWheel::OnInitializePotentialDrag(PointerEventData& e) {
    // The wheel follows from the first pixel: a threshold would swallow small corrections.
    if (e.pointerId == pointerId_) e.useDragThreshold = false;
}

void SteeringWheel::Turn(Vector2 p) {
    const float a = AngleAround(p);
    // Atan2 jumps at half a turn, so the step is wrapped: from 179 to -179 the raw delta is -358,
    // which becomes 2, a small turn left.
    float delta = a - lastPointerAngle_;
    while (delta > 180) delta -= 360;
    while (delta < -180) delta += 360;
    // This moves on even at full lock, so turning back takes effect at once.
    lastPointerAngle_ = a;
    // Screen angles grow counter-clockwise; turning the wheel clockwise steers right.
    angle_ = Mathf::Clamp(angle_ - delta, -maxSteerAngle, maxSteerAngle);
}

void SteeringWheel::OnDrag(PointerEventData& e) {
    if (held_ && e.pointerId == pointerId_) Turn(e.position);
}

void SteeringWheel::OnPointerUp(PointerEventData& e) {
    if (held_ && e.pointerId == pointerId_) held_ = false;
}

void SteeringWheel::OnDisable() { held_ = false; }

void SteeringWheel::Update() {
    if (!held_) angle_ = Mathf::MoveTowards(angle_, 0, releaseSpeed * Time::unscaledDeltaTime());
    transform().SetLocalRotation(Quaternion::Euler(0, 0, -angle_));
}

}  // namespace engine
