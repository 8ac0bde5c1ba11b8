/*
 * Turns pointer, touch, wheel and gamepad input into an orbit around a target and handles two
 * small camera components that may switch themselves off at start. Input accumulates in the yaw
 * x_, the pitch y_ and distance, and LateUpdate rebuilds the camera's pose from these three values
 * each frame it runs. The start routine seeds the angles from the scene's pose and later
 * overwrites the yaw, sharing x_ and y_ with LateUpdate. The other two components share no state
 * with the orbit code.
 */
#include "garage/garage_camera.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/game_object.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/event_system.h"

// Brings the angle back by at most one turn, then limits it: with limits 10 and 80, 400 becomes 40
// and 95 becomes 80. Requires min not to exceed max, as std::clamp does.
float CameraMove::ClampAngle(float angle, float min, float max) {
    if (angle < -360) angle += 360;
    if (angle > 360) angle -= 360;
    return std::clamp(angle, min, max);
}

void CameraMove::Start() { StartCoroutine(StartRoutine()); }

engine::Routine CameraMove::StartRoutine() {
    // The names cross over: x_ holds the turn about the vertical axis (angles.y) and y_ the tilt
    // (angles.x).
    const engine::Vector3 angles = transform().eulerAngles();
    x_ = angles.y;
    y_ = angles.x;
    if (engine::Rigidbody* body = GetComponent<engine::Rigidbody>()) body->SetFreezeRotation(true);
    co_await engine::WaitForSeconds{0.3f};
    if (!isGarage)
        if (engine::GameObject* player = engine::Engine::Get().FindWithTag("Player")) target = &player->transform();
    // Replaces the yaw read at start and any yaw the player added during the wait; the pitch is
    // kept.
    x_ = newXValue;
}

// After the frame's Update, so the orbit follows where the target moved to this frame.
void CameraMove::LateUpdate() {
    engine::Transform* centre = target.get();
    // With canDrag false the whole step is skipped, so the camera neither turns, zooms nor follows
    // its target.
    if (!canDrag || !centre || !GetComponent<engine::Camera>()) return;
    using engine::Input;

    // The step scales with the distance: at 1.0 a wheel value of 0.1 gives 1.1. minDistance must
    // not exceed maxDistance.
    distance = std::clamp(distance + Input::GetAxis("Mouse ScrollWheel") * distance, minDistance, maxDistance);

    const int touches = Input::touchCount();
    if (Input::GetMouseButtonDown(0)) {
        const engine::EventSystem* events = engine::EventSystem::current();
        // Decided once at the press and kept while the button is held, so a press that began on
        // the interface does not start turning when the pointer leaves it.
        mousePressOnUi_ = events && events->IsPointerOverGameObject();
    }
    if (touches == 1 && Input::GetTouch(0).phase == engine::TouchPhase::Moved) {
        touch_ = Input::GetTouch(0);
        // With xSpeed 175, a move of 10 pixels turns the yaw by 10 * 175 * 0.02 = 35 degrees.
        x_ += touch_.deltaPosition.x * xSpeed * 0.02f;
        y_ -= touch_.deltaPosition.y * ySpeed * 0.02f;
    } else if (touches == 0 && Input::GetMouseButton(0) && !mousePressOnUi_) {
        // The mouse stands in for one finger: its axes are a tenth of its motion in pixels.
        x_ += Input::GetAxis("Mouse X") * 10 * xSpeed * 0.02f;
        y_ -= Input::GetAxis("Mouse Y") * 10 * ySpeed * 0.02f;
    }
    // A controller's right stick turns the orbit too, at a steady rate while pushed.
    if (Input::gamepadConnected()) {
        // Unscaled time keeps the stick working while game time is slowed or stopped. Full
        // deflection at xSpeed 175 turns 175 * 0.6 = 105 degrees per second.
        const float dt = engine::Time::unscaledDeltaTime();
        x_ += Input::GetGamepadAxis(engine::GamepadAxis::RightX) * xSpeed * 0.6f * dt;
        y_ -= Input::GetGamepadAxis(engine::GamepadAxis::RightY) * ySpeed * 0.6f * dt;
    }
    if (touches >= 2) {
        const engine::Touch a = Input::GetTouch(0), b = Input::GetTouch(1);
        if (a.phase == engine::TouchPhase::Moved || b.phase == engine::TouchPhase::Moved) {
            curDist_ = (a.position - b.position).magnitude();
            // Used unclamped this frame; the wheel step clamps it on the next.
            const float step = (a.deltaPosition - b.deltaPosition).magnitude() * pinchSpeed / 10;
            // Fingers further apart than the last recorded gap raise the distance, otherwise it
            // shrinks; a pinchSpeed of 0 leaves it unchanged.
            distance += curDist_ > lastDist_ ? step : -step;
            lastDist_ = curDist_;
        }
    }
    if (touches == 2) {
        x_ += Input::GetAxis("Mouse X") * xSpeed * 0.02f;
        y_ -= Input::GetAxis("Mouse Y") * ySpeed * 0.02f;
    }
    // Limited after every input source has been added, so none of them can push the pitch past the
    // limits.
    y_ = ClampAngle(y_, static_cast<float>(yMinLimit), static_cast<float>(yMaxLimit));

    const engine::Quaternion rotation = engine::Quaternion::Euler(y_, x_, 0);
    const engine::Vector3 c = centre->position();
    // Starts from a point `distance` behind the origin, rotates it, then moves it to the target
    // raised by yOffset. At zero rotation the camera sits at c.z - distance.
    const engine::Vector3 desired = rotation * engine::Vector3{0, 0, -distance} + engine::Vector3{c.x, c.y + yOffset, c.z};
    // cameraSpeed is a whole number, so t is 0 or 1: the default 5 puts the camera on the desired
    // point at once, while 0 or less holds the position and still applies the rotation.
    const float t = std::clamp(static_cast<float>(cameraSpeed), 0.0f, 1.0f);
    transform().SetPositionAndRotation(engine::Vector3::Lerp(transform().position(), desired, t), rotation);
}

void CameraMove::Reflect(engine::Reflector<CameraMove>& r) {
    r.Field("target", &CameraMove::target)
        .Field("distance", &CameraMove::distance)
        .Field("cameraSpeed", &CameraMove::cameraSpeed)
        .Field("xSpeed", &CameraMove::xSpeed)
        .Field("ySpeed", &CameraMove::ySpeed)
        .Field("pinchSpeed", &CameraMove::pinchSpeed)
        .Field("yMinLimit", &CameraMove::yMinLimit)
        .Field("yMaxLimit", &CameraMove::yMaxLimit)
        .Field("minDistance", &CameraMove::minDistance)
        .Field("maxDistance", &CameraMove::maxDistance)
        .Field("canDrag", &CameraMove::canDrag)
        .Field("isGarage", &CameraMove::isGarage)
        .Field("newXValue", &CameraMove::newXValue)
        .Field("yOffset", &CameraMove::yOffset);
}

// ---- DragCamera ----------------------------------------------------------------------------------

void DragCamera::EnableDrag(bool) {}

void DragCamera::Start() { StartCoroutine(StartRoutine()); }

// Waits for the end of the frame before testing cm, so a reference assigned during the first frame
// still counts.
engine::Routine DragCamera::StartRoutine() {
    co_await engine::WaitForEndOfFrame{};
    if (!cm) SetEnabled(false);
}

void DragCamera::Reflect(engine::Reflector<DragCamera>& r) {
    r.Field("cm", &DragCamera::cm);
    r.Method("EnableDrag", &DragCamera::EnableDrag);
}

// ---- MenuCamera ----------------------------------------------------------------------------------

void MenuCamera::Start() {
    // Matches any scene name containing "Garage", with that exact capital, not just the scene
    // called "Garage".
    if (engine::Engine::Get().activeSceneName().find("Garage") != std::string::npos) gameObject().SetActive(false);
}

void MenuCamera::Reflect(engine::Reflector<MenuCamera>&) {}
