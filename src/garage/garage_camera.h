// The garage's orbit camera (CameraMove) and its two companions: DragCamera, which switches itself
// off when it has no orbit camera, and MenuCamera, a camera that removes itself in the garage.
//
// CameraMove circles `target` at `distance`: one finger (or the mouse with its left button held,
// when no finger is down) turns it, two fingers pinch-zoom it and turn it by the mouse axes, the
// wheel zooms it in proportion to the distance. Pitch stays within yMinLimit..yMaxLimit; yaw is
// free. 0.3 s after start the yaw jumps to newXValue and, outside the garage (isGarage false), the
// target becomes the object tagged "Player". Nothing is saved.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/core/routine.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"

class CameraMove : public engine::Component {
public:
    engine::Ref<engine::Transform> target;
    float distance = 1.5f;
    std::int32_t cameraSpeed = 5;
    float xSpeed = 175;
    float ySpeed = 75;
    float pinchSpeed = 0;
    std::int32_t yMinLimit = 10, yMaxLimit = 80;
    float minDistance = 0.5f, maxDistance = 1.5f;
    bool canDrag = false;
    bool isGarage = false;
    float newXValue = -15;
    float yOffset = 0;

    static float ClampAngle(float angle, float min, float max);

    float yaw() const { return x_; }
    float pitch() const { return y_; }
    float lastPinchDistance() const { return lastDist_; }

    void Start() override;
    void LateUpdate() override;

    static void Reflect(engine::Reflector<CameraMove>& r);

private:
    engine::Routine StartRoutine();

    float lastDist_ = 0, curDist_ = 0;
    float x_ = 0, y_ = 0;
    engine::Touch touch_;
    // The mouse button went down over the interface (a button, a panel): that press is not a drag.
    bool mousePressOnUi_ = false;
};

class DragCamera : public engine::Component {
public:
    engine::Ref<CameraMove> cm;

    // Bound to interface events in the scene; it changes nothing (whether dragging should follow it
    // is not settled).
    void EnableDrag(bool state);

    void Start() override;

    static void Reflect(engine::Reflector<DragCamera>& r);

private:
    engine::Routine StartRoutine();
};

class MenuCamera : public engine::Component {
public:
    void Start() override;

    static void Reflect(engine::Reflector<MenuCamera>& r);
};
