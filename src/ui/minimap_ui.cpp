/*
 * Moves and zooms the minimap camera from three sources: the vehicle's position, the zoom buttons
 * and drag gestures. A gesture goes from OnGestureEvent through GestureTarget::PanStep to
 * MoveCamera, which stamps lastPan_; LateUpdate reads that stamp to decide whether
 * SetPlayerPosition may recentre the camera. Awake records the starting zoom that OnEnable
 * restores, so it has to run first. OnEnable and OnDisable mirror each other in switching the
 * gesture objects and the event connection.
 */
#include "ui/minimap_ui.h"

#include <algorithm>

#include "platform/core/format.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/gestures/gestures.h"
#include "platform/render/camera.h"
#include "platform/ui/widgets.h"
#include "platform/vehicle/vehicle_controller.h"
#include "platform/vehicle/vehicle_scene_manager.h"
#include "ui/gesture_target.h"

namespace Orvane::UI {

namespace {

// The pan may not carry the camera beyond [a, b] (either order); a camera that already stands
// outside (centred on a bus beyond the border) keeps its place rather than jumping in, and only
// cannot move further out.
float ClampAxis(float moved, float before, engine::Vector2 border) {
    if (border.x == 0 && border.y == 0) return moved;
    // Taking `before` into the range is what lets an outside camera stay. With a border of (-50,
    // 100) and a camera at 120, a move to 130 ends at 120, while a move to 110 is kept. The min
    // and max also guarantee lo <= hi, which std::clamp requires.
    const float lo = std::min({border.x, border.y, before});
    const float hi = std::max({border.x, border.y, before});
    return std::clamp(moved, lo, hi);
}

}  // namespace

void MinimapUI::Awake() {
    // Read once, before any zoom step changes the camera's size.
    if (engine::Camera* camera = minimapCamera.get()) defaultOrthographicSize_ = camera->orthographicSize;
    // The buttons may outlive the panel: their listeners hold a handle, not this pointer.
    engine::Ref<MinimapUI> self(this);
    if (engine::Button* in = zoomInButton.get())
        in->onClick.AddListener([self] {
            if (MinimapUI* m = self.get()) m->Zoom(true);
        });
    if (engine::Button* out = zoomOutButton.get())
        out->onClick.AddListener([self] {
            if (MinimapUI* m = self.get()) m->Zoom(false);
        });
}

void MinimapUI::OnEnable() {
    SetPlayerPosition();
    if (engine::Camera* camera = minimapCamera.get()) camera->orthographicSize = defaultOrthographicSize_;
    if (engine::GestureManager* manager = gestureManager.get()) {
        manager->gameObject().SetActive(true);
        manager->SetEnabled(true);
    }
    if (engine::DragRecognizer* drag = recognizer.get()) drag->SetEnabled(true);
    // Owner-scoped as well as removed in OnDisable: a destroyed panel is never called.
    gestureConnection_ =
        engine::GestureManager::OnGestureEvent().Add(this, [this](const engine::Gesture& g) { OnGestureEvent(g); });
}

void MinimapUI::OnDisable() {
    engine::GestureManager::OnGestureEvent().Remove(gestureConnection_);
    gestureConnection_ = {};
    if (engine::GestureManager* manager = gestureManager.get()) {
        manager->gameObject().SetActive(false);
        manager->SetEnabled(false);
    }
    if (engine::DragRecognizer* drag = recognizer.get()) drag->SetEnabled(false);
}

void MinimapUI::LateUpdate() {
    // Unscaled time keeps the delay running while game time is paused. With a delay of 3, a pan at
    // 10 s holds the following off until 13 s; the very low initial lastPan_ lets it start at
    // once.
    if (engine::Time::unscaledTime() - lastPan_ >= followDelay) SetPlayerPosition();
}

void MinimapUI::SetPlayerPosition() {
    engine::Camera* camera = minimapCamera.get();
    engine::VehicleController* vehicle = engine::VehicleSceneManager::activePlayerVehicle();
    if (!camera || !vehicle) return;
    engine::Transform& t = camera->transform();
    const engine::Vector3 bus = vehicle->transform().position();
    // The camera keeps its own height; the vehicle's y plays no part.
    t.SetPosition({bus.x, t.position().y, bus.z});
}

void MinimapUI::Zoom(bool zoomIn) {
    engine::Camera* camera = minimapCamera.get();
    if (!camera) return;
    // A smaller orthographic size shows less of the city, so zooming in subtracts. With the
    // default values, a step in from 125 gives 100 and disables the zoom-in button; a step back
    // out to 125 enables it again.
    const float size = camera->orthographicSize + (zoomIn ? -stepOrthographicSize : stepOrthographicSize);
    camera->orthographicSize = size;
    if (engine::Button* in = zoomInButton.get()) in->interactable = size > minOrthographicSize;
    if (engine::Button* out = zoomOutButton.get()) out->interactable = size < maxOrthographicSize;
}

void MinimapUI::MoveCamera(const engine::Vector3& step) {
    engine::Camera* camera = minimapCamera.get();
    if (!camera) return;
    engine::Transform& t = camera->transform();
    const engine::Vector3 before = t.position();
    engine::Vector3 moved = before + step * movingSpeed;
    // Stamped even if the borders then stop the move, so pushing against an edge also holds off
    // the return to the bus.
    lastPan_ = engine::Time::unscaledTime();
    moved.x = ClampAxis(moved.x, before.x, leftRightBorder);
    moved.z = ClampAxis(moved.z, before.z, upDownBorder);
    t.SetPosition(moved);
}

void MinimapUI::OnGestureEvent(const engine::Gesture& gesture) {
    // Every recognizer's events arrive here; only a drag that began on the surface counts.
    GestureTarget* surface = target.get();
    if (!surface || !surface->Dragging()) return;
    if (!gesture.fingers.empty()) {
        // The first finger steers, and its offset is measured from where it started, not from its
        // place at the previous event.
        const engine::Finger& finger = gesture.fingers[0];
        MoveCamera(GestureTarget::PanStep(finger.position - finger.startPosition));
    }
    if (gesture.state == engine::Gesture::State::Ended) engine::Debug::Log(engine::Format::Int(gesture.fingerCount()));
}

void MinimapUI::OnDirection(engine::Vector2 direction) { MoveCamera(GestureTarget::PanStep(direction)); }

void MinimapUI::Reflect(engine::Reflector<MinimapUI>& r) {
    // The starting zoom and the pan stamp are not listed: they are run-time state, set by Awake
    // and MoveCamera.
    r.Field("minimapCamera", &MinimapUI::minimapCamera)
        .Field("target", &MinimapUI::target)
        .Field("zoomInButton", &MinimapUI::zoomInButton)
        .Field("zoomOutButton", &MinimapUI::zoomOutButton)
        .Field("leftRightBorder", &MinimapUI::leftRightBorder)
        .Field("upDownBorder", &MinimapUI::upDownBorder)
        .Field("movingSpeed", &MinimapUI::movingSpeed)
        .Field("minOrthographicSize", &MinimapUI::minOrthographicSize)
        .Field("maxOrthographicSize", &MinimapUI::maxOrthographicSize)
        .Field("stepOrthographicSize", &MinimapUI::stepOrthographicSize)
        .Field("gestureManager", &MinimapUI::gestureManager)
        .Field("recognizer", &MinimapUI::recognizer)
        .Field("followDelay", &MinimapUI::followDelay);
    r.Method("SetPlayerPosition", &MinimapUI::SetPlayerPosition).Method("Zoom", &MinimapUI::Zoom);
}

}  // namespace Orvane::UI
