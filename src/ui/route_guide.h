// Finding the way in the driving scene. What the player heads for is worked out once
// (FindGuideTarget) and shown three ways by RouteGuide: an arrow at the top of the screen that
// points towards it, a light column standing on it in the city, and marks on the minimap (the
// bus as an arrow that turns with it, the route's points not yet passed, the end stop, or in
// mode Infinite the offered start stops). The minimap marks are interface images laid over the
// map's picture, placed through the map camera's projection, not extra geometry in the world.
//
// One RouteGuide per driving HUD; it owns the mark copies it makes under `mapRect` (copies of
// the inactive templates `pointMark` and `stopMark`) and only moves, shows and hides them.
#pragma once

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace engine {
class Camera;
class GameObject;
class RectTransform;
class Text;
}  // namespace engine

namespace Orvane::Game {
class BusStop;
class Waypoint;
}  // namespace Orvane::Game

namespace Orvane::UI {

struct GuideTarget {
    bool valid = false;
    engine::Vector3 position;          // world: the point, or the middle of the bay
    Game::Waypoint* point = nullptr;   // the next route point not yet passed, when that is the goal
    Game::BusStop* stop = nullptr;     // the stop whose bay is the goal, once every point is passed
};

// What a player at `from` heads for: while a route is played (state Started, or boarding in mode
// Levels), its first `Point` waypoint not yet passed in the route's order, then the end stop's
// bay; in mode Infinite while no route is played, the nearest offered start stop (start icon up);
// nothing when finished or failed.
GuideTarget FindGuideTarget(const engine::Vector3& from);
// The middle of a stop's bay (its marking), on the ground.
engine::Vector3 BayCentre(const Game::BusStop& stop);

class RouteGuide : public engine::Component {
public:
    // The arrow at the top of the screen, drawn pointing up; it is turned to point at the goal
    // as seen from `viewCamera` (empty: the main camera), and hidden without a goal.
    engine::Ref<engine::RectTransform> arrow;
    engine::Ref<engine::Text> distanceText;  // "120 m" beside the arrow
    // The arrow's panel, hidden without a goal and close to a bay, where the parking aid takes over.
    engine::Ref<engine::GameObject> directionPanel;
    engine::Ref<engine::Camera> viewCamera;
    // A light column in the city, moved onto the goal; it and the arrow's panel are hidden
    // within `beaconHideNearBay` metres of a bay.
    engine::Ref<engine::GameObject> beacon;
    float beaconHideNearBay = 30;
    // The minimap: its camera, the image its picture is shown in, and the marks laid over it.
    engine::Ref<engine::Camera> minimapCamera;
    engine::Ref<engine::RectTransform> mapRect;
    engine::Ref<engine::RectTransform> busMark;    // drawn pointing up (north on the map)
    engine::Ref<engine::RectTransform> pointMark;  // template, inactive
    engine::Ref<engine::RectTransform> stopMark;   // template, inactive
    int maxPointMarks = 16;
    // Shown while the bus drives away from a route point it came close to without passing it:
    // once it has been within `missedWithin` metres of the point and is now `missedAfter` metres
    // further away than that closest approach. Turning back towards the point hides it again.
    engine::Ref<engine::GameObject> missedNotice;
    float missedWithin = 30, missedAfter = 12;
    // Shown in mode Infinite while no route is played and the bus is not yet at an offered stop's
    // bay: tells a player, who has no route to follow, how the next one is picked.
    engine::Ref<engine::GameObject> offerNotice;

    void LateUpdate() override;

    // Where a world point shows on the map image, in the image's local units from its centre,
    // and whether it lies inside the image (for tests as well).
    bool MapPosition(const engine::Vector3& world, engine::Vector2* local) const;
    // Screen angle of the top arrow, degrees counter-clockwise from straight up, for a goal in
    // direction `toGoal` seen along `viewForward` (both on the ground, x and z).
    static float ArrowAngle(engine::Vector2 viewForward, engine::Vector2 toGoal);

    static void Reflect(engine::Reflector<RouteGuide>& r);

private:
    void PlaceMarks(const GuideTarget& target, bool offers);
    engine::RectTransform* Mark(std::vector<engine::Ref<engine::RectTransform>>& pool, const engine::RectTransform* templ, size_t i);
    void Place(engine::RectTransform* mark, const engine::Vector3& world);

    void WatchForMiss(const GuideTarget& target, float distance);

    const Game::Waypoint* watched_ = nullptr;  // the point the closest approach belongs to
    float closest_ = 0;
    std::vector<engine::Ref<engine::RectTransform>> points_;
    std::vector<engine::Ref<engine::RectTransform>> stops_;
};

}  // namespace Orvane::UI
