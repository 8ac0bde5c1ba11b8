// The route offer of mode Infinite, on the HUD's playLevel panel: when the panel is enabled it
// freezes the player's vehicle, shows the selected route's fare, length and time limit, and has
// the game controller draw the route on the map; Close has the game controller hide the route
// and give the vehicle back. Playing the route is the game controller's own operation.
//
// Every enabling repeats the whole set-up. Disabling undoes nothing; only Close does, and Close
// leaves the panel and the pause overlay to the control that calls it.
//
// While enabled it listens to the gesture package's global gesture event, as the minimap does,
// and pans wholeCamera one step per event of a drag that began on the drag surface. The pan is
// unbounded. Gestures are recognised only while a gesture manager is on, and the minimap switches
// its own manager off when it closes: the offer panel carries a manager and a drag recognizer of
// its own, which come and go with it.
#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Camera;
class Gesture;
class Text;
}  // namespace engine

namespace Orvane::UI {

class GestureTarget;

class PickLevelUI : public engine::Component {
public:
    engine::Ref<engine::Camera> wholeCamera;
    engine::Ref<GestureTarget> target;
    engine::Ref<engine::Text> costText;
    engine::Ref<engine::Text> distanceText;
    engine::Ref<engine::Text> timerText;
    // World units of one pan step.
    float movingSpeed = 2;

    // The game controller hides the route, restores the stop markers, gives the vehicle back
    // and closes the start stop for a while.
    void Close();

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(engine::Reflector<PickLevelUI>& r);

private:
    void OnGestureEvent(const engine::Gesture& gesture);

    // Metres shown per waypoint of the route.
    static constexpr std::int32_t distanceModifier_ = 25;
    engine::Connection gestureConnection_;
};

}  // namespace Orvane::UI
