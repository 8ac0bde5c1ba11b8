// The drag surface of a map panel, and the eight-way pan step that the minimap and the route
// picker apply to their cameras.
//
// Dragging follows the interface's begin-drag and end-drag events of this surface only, so a
// drag that began elsewhere and passes over the surface leaves it false. The gesture package's
// events are global; the panels read this flag to keep just the drags that started here.
//
// The sampling path (positions, gestureFrequency, requiredGestureCount, OnGesture) is kept but
// not connected: nothing fills `positions`, nothing starts the routine. Panning works through the
// gesture package alone.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/ui/pointer_events.h"

namespace engine {
class Gesture;
class Transform;
}  // namespace engine

namespace Orvane::UI {

class GestureTarget : public engine::Component,
                      public engine::IBeginDragHandler,
                      public engine::IDragHandler,
                      public engine::IEndDragHandler {
public:
    // Called by the (unconnected) sampling routine with the last sampled movement.
    std::function<void(engine::Vector2)> OnGesture;

    // True between the begin-drag and the end-drag of a drag on this surface.
    bool Dragging() const { return dragging_; }

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    // A surface hidden mid-drag never hears that drag's end (the event system does not reach
    // inactive objects), so the flag is dropped here rather than left standing.
    void OnDisable() override;

    // The world-axis step for a screen movement: its eight-way swipe direction mapped to x (screen
    // right) and z (screen up), diagonals not normalised. The zero vector steps right, as the
    // package classifies it.
    static engine::Vector3 PanStep(engine::Vector2 movement);
    // Moves `camera` one step of `speed` for a gesture event: finger 0's movement from where it
    // touched down decides the direction. Returns false, moving nothing, for a gesture without
    // fingers.
    static bool Pan(engine::Transform& camera, const engine::Gesture& gesture, float speed);

    static void Reflect(engine::Reflector<GestureTarget>& r);

private:
    engine::Routine SampleGestures();

    bool dragging_ = false;
    std::int32_t requiredGestureCount_ = 2;
    float gestureFrequency_ = 0.05f;
    std::vector<engine::Vector2> positions_;
};

}  // namespace Orvane::UI
