// The kit's on-screen steering wheel: an interface element that a finger (or the mouse) turns
// by dragging round its centre, and that springs back to straight ahead once let go.
//
// One pointer owns the wheel from its press to its release; other fingers on the wheel are
// ignored, so a second thumb on a pedal never disturbs the steering. The element's rect turns
// with the wheel (Update sets its rotation about the screen normal). Release and spring-back use
// unscaled time, so the wheel stays usable while the game is paused.
#pragma once

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/ui/pointer_events.h"

namespace engine {

class SteeringWheel : public Component,
                      public IPointerDownHandler,
                      public IInitializePotentialDragHandler,
                      public IDragHandler,
                      public IPointerUpHandler {
public:
    static void Reflect(Reflector<SteeringWheel>& r);

    float maxSteerAngle = 200;  // degrees the wheel turns either way at full lock
    float releaseSpeed = 400;   // degrees a second back to centre once let go

    // The wheel's angle over its maximum: -1 full left … +1 full right.
    float GetClampedValue() const;
    float angle() const { return angle_; }  // degrees, clockwise (right) positive
    bool isHeld() const { return held_; }

    void OnPointerDown(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnPointerUp(PointerEventData& eventData) override;
    void Update() override;
    void OnDisable() override;

private:
    // Screen angle of a point around the wheel's centre, degrees counter-clockwise.
    float AngleAround(Vector2 screenPoint) const;
    void Turn(Vector2 screenPoint);

    float angle_ = 0;
    float lastPointerAngle_ = 0;
    bool held_ = false;
    int pointerId_ = 0;
};

}  // namespace engine
