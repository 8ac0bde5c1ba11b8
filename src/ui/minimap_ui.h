// The minimap panel: an orthographic camera over the city, centred on the player's bus and reset
// to its starting zoom each time the panel opens, panned by drags that begin on the panel's drag
// surface and zoomed by two buttons whose availability shows the zoom limits.
//
// While the panel is enabled it switches the gesture package on (the manager's object, the
// manager, the drag recognizer) and listens to the package's global gesture event; disabling it
// switches all of that off again. Keep the manager on an object of its own: the panel activates
// and deactivates that object.
//
// While the player has not panned it for `followDelay` seconds (real time), the camera follows
// the bus, so a pan looks around for a moment and then the map comes back to the bus.
//
// The zoom limits act only through the buttons; the size itself is never clamped. The pan is
// bounded by leftRightBorder (x range) and upDownBorder (z range) where those are set; a border
// left at (0, 0) leaves its axis unbounded.
#pragma once

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Button;
class Camera;
class DragRecognizer;
class Gesture;
class GestureManager;
}  // namespace engine

namespace Orvane::UI {

class GestureTarget;

class MinimapUI : public engine::Component {
public:
    engine::Ref<engine::Camera> minimapCamera;
    engine::Ref<GestureTarget> target;
    engine::Ref<engine::Button> zoomInButton;
    engine::Ref<engine::Button> zoomOutButton;
    // World x range and z range the pan stays within, in either order; (0, 0) leaves it open.
    engine::Vector2 leftRightBorder;
    engine::Vector2 upDownBorder;
    // World units of one pan step.
    float movingSpeed = 2;
    float minOrthographicSize = 100;
    float maxOrthographicSize = 225;
    float stepOrthographicSize = 25;
    engine::Ref<engine::GestureManager> gestureManager;
    engine::Ref<engine::DragRecognizer> recognizer;
    // Seconds after the last pan step before the camera follows the bus again.
    float followDelay = 3;

    // Puts the camera over the active player vehicle's x and z at its own height; nothing
    // without a vehicle or a camera.
    void SetPlayerPosition();
    // One step of the orthographic size, in (smaller) or out; then each button is available
    // exactly while the new size is inside its limit.
    void Zoom(bool zoomIn);

    float DefaultOrthographicSize() const { return defaultOrthographicSize_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    static void Reflect(engine::Reflector<MinimapUI>& r);

private:
    void OnGestureEvent(const engine::Gesture& gesture);
    // The step of the unconnected sampling path of GestureTarget; never attached.
    void OnDirection(engine::Vector2 direction);
    void MoveCamera(const engine::Vector3& step);

    float defaultOrthographicSize_ = 0;
    float lastPan_ = -1e9f;  // unscaled time of the latest pan step
    engine::Connection gestureConnection_;
};

}  // namespace Orvane::UI
