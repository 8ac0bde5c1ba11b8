// The scene object that holds one route's waypoints as its children; a level's `path` is one.
// Hiding and showing a route is deactivating and activating this object.
#pragma once

#include <cstdint>
#include <vector>

#include "game/waypoint.h"
#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace Orvane::Game {

class WaypointsContainer : public engine::Component {
public:
    // Scene-editor settings that nothing in play reads.
    std::int32_t layerMask = -1;
    engine::Ref<engine::GameObject> waypointPrefab;
    // The route's waypoints in hierarchy order, taken when the container wakes. A waypoint that
    // was inactive at that moment is missing here for good; the end stop's check does not use
    // this list but the route's active children, so such a point still counts there.
    std::vector<engine::Ref<Waypoint>> waypoints;

    void Awake() override;

    // Every waypoint under this object in hierarchy order, inactive ones included, for callers
    // that walk the route each frame (the guide, the minimap marks): they filter by
    // activeInHierarchy themselves, which gives what GetComponentsInChildren<Waypoint>(false)
    // would, without a dynamic_cast per component of the whole route. Rebuilt when the number
    // of children changes (routes are scene data; nothing else reshapes them).
    const std::vector<engine::Ref<Waypoint>>& AllWaypoints() const;

    static void Reflect(engine::Reflector<WaypointsContainer>& r);

private:
    mutable std::vector<engine::Ref<Waypoint>> all_;
    mutable int allChildren_ = -1;  // child count when all_ was taken; -1: never
};

// A start, an end and the waypoints between them. Scene data only: nothing creates or reads one.
struct Path {
    engine::Ref<Waypoint> start;
    engine::Ref<Waypoint> end;
    std::vector<engine::Ref<Waypoint>> waypoints;

    static void Reflect(engine::Reflector<Path>& r) {
        r.Field("start", &Path::start).Field("end", &Path::end).Field("waypoints", &Path::waypoints);
    }
};

}  // namespace Orvane::Game
