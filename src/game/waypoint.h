// One marker of a route, lying on the road: an arrow, a start or end marker, or a point that the
// bus must drive over. A point turns from white to its own colour when the player's vehicle drives
// into its trigger volume, and stays passed until its next set-up; the end stop refuses to count
// down until every point of its route is passed.
//
// Set-up runs before the first frame and on every enabling, so showing a route again (which
// activates its container) makes all of its points white and not passed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace Orvane::Game {

class WaypointsContainer;

class Waypoint : public engine::Component {
public:
    // Only Point can be passed; the others are markers.
    enum class WaypointType : std::int32_t { Point = 0, Forward = 1, Backward = 2, Start = 3, End = 4 };

    WaypointType type = WaypointType::Point;
    // Inside a bus stop the type must be Start or End; where routes cross it must be Point.
    // Both are checked (and reported) on every set-up, never enforced.
    bool isInBusStop = false;
    bool isIntersected = false;
    // What the point marker turns to when passed.
    engine::Color pointColor = engine::Color::black();
    // Scene-editor bookkeeping; nothing in play reads these two.
    engine::Ref<WaypointsContainer> container;
    std::vector<engine::Ref<WaypointsContainer>> intersectedContainers;
    // The five markers; exactly the one of `type` is shown.
    engine::Ref<engine::GameObject> backward;
    engine::Ref<engine::GameObject> forward;
    engine::Ref<engine::GameObject> end;
    engine::Ref<engine::GameObject> start;
    // Carries the mesh renderer whose colour shows whether the point was passed.
    engine::Ref<engine::GameObject> point;

    // True once the player's vehicle drove into this Point since its last set-up.
    bool IsPassed() const { return isPassed_; }

    // Back to not passed, the marker of the type shown, the point white.
    void Setup();

    void OnEnable() override;
    void Start() override;
    void OnTriggerEnter(engine::Collider& other) override;

    static void Reflect(engine::Reflector<Waypoint>& r);

private:
    bool isPassed_ = false;
};

}  // namespace Orvane::Game

ENGINE_ENUM(Orvane::Game::Waypoint::WaypointType, {"Point", Orvane::Game::Waypoint::WaypointType::Point},
            {"Forward", Orvane::Game::Waypoint::WaypointType::Forward},
            {"Backward", Orvane::Game::Waypoint::WaypointType::Backward},
            {"Start", Orvane::Game::Waypoint::WaypointType::Start},
            {"End", Orvane::Game::Waypoint::WaypointType::End});
