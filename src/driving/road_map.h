// The autopilot's street map: the city's lanes as centre lines with the lanes each one leads
// into, as the city generator lays them out. It is scene data, like the map a driver carries; the
// autopilot plans its ways on it and still drives them with the vehicle's own controls.
#pragma once

#include <vector>

#include "driving/drive_path.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace citybus::driving {

struct RoadMapLane {
    std::vector<engine::Vector2> points;  // x, z, in driving order
    std::vector<int> next;                // lanes this one leads into

    static void Reflect(engine::Reflector<RoadMapLane>& r) { r.Field("points", &RoadMapLane::points).Field("next", &RoadMapLane::next); }
};

class RoadMap : public engine::Component {
public:
    std::vector<RoadMapLane> lanes;

    struct Position {
        int lane = -1;
        float s = 0;         // along the lane
        float distance = 0;  // from the point asked about
        bool valid() const { return lane >= 0; }
    };

    // The lane point nearest p among lanes running within maxAngle degrees of `direction`.
    Position Nearest(Vector2 p, Vector2 direction, float maxAngle = 50) const;
    // The way along the lanes from a to b (with a small cost per turn, as the routes are laid);
    // empty when b cannot be reached.
    DrivePath Way(Position a, Position b) const;
    const DrivePath& LanePath(int lane) const;

    void Awake() override;

    static void Reflect(engine::Reflector<RoadMap>& r) { r.Field("lanes", &RoadMap::lanes); }

private:
    void Build() const;
    mutable std::vector<DrivePath> paths_;
    mutable std::vector<float> turns_;  // per lane: its turn in degrees (0 for straight lanes)
};

}  // namespace citybus::driving
