/*
 * Tracks whether a drag began on this surface and turns a gesture's movement into a camera step.
 * The interface's drag events only switch the flag; the camera moves when a caller passes a
 * gesture to Pan, which takes its direction from PanStep. Pan does not look at the flag, so
 * checking Dragging() first is up to the caller.
 */
#include "ui/gesture_target.h"

#include "platform/core/transform.h"
#include "platform/gestures/gestures.h"

namespace Orvane::UI {

using engine::Gesture;
using engine::Vector3;

void GestureTarget::OnBeginDrag(engine::PointerEventData&) { dragging_ = true; }
// The flag already stands from the begin-drag, so moves in between change nothing.
void GestureTarget::OnDrag(engine::PointerEventData&) {}
void GestureTarget::OnEndDrag(engine::PointerEventData&) { dragging_ = false; }
void GestureTarget::OnDisable() { dragging_ = false; }

Vector3 GestureTarget::PanStep(engine::Vector2 movement) {
    switch (Gesture::GetSwipeDirection(movement)) {
        case Gesture::SwipeDirection::Right: return {1, 0, 0};
        case Gesture::SwipeDirection::Left: return {-1, 0, 0};
        case Gesture::SwipeDirection::Up: return {0, 0, 1};
        case Gesture::SwipeDirection::Down: return {0, 0, -1};
        case Gesture::SwipeDirection::UpLeft: return {-1, 0, 1};
        case Gesture::SwipeDirection::UpRight: return {1, 0, 1};
        case Gesture::SwipeDirection::DownRight: return {1, 0, -1};
        case Gesture::SwipeDirection::DownLeft: return {-1, 0, -1};
    }
    return {};
}

bool GestureTarget::Pan(engine::Transform& camera, const Gesture& gesture, float speed) {
    if (gesture.fingers.empty()) return false;
    const engine::Finger& finger = gesture.fingers[0];
    // The finger's distance only picks a direction; speed alone sets the step. An up-right swipe
    // at speed 0.5 adds (0.5, 0, 0.5), about 0.71 long, and each further call adds another step.
    camera.SetPosition(camera.position() + PanStep(finger.position - finger.startPosition) * speed);
    return true;
}

engine::Routine GestureTarget::SampleGestures() {
    for (;;) {
        co_await engine::WaitForSeconds{gestureFrequency_};
        const size_t count = positions_.size();
        if (OnGesture && count >= 2 && static_cast<std::int64_t>(count) >= requiredGestureCount_)
            OnGesture(positions_[count - 1] - positions_[count - 2]);
    }
}

void GestureTarget::Reflect(engine::Reflector<GestureTarget>&) {}

}  // namespace Orvane::UI
