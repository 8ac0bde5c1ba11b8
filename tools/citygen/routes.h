// Bus stops on the network, routes between them along the lane graph, and the waypoint chain
// that marks a route on the road.
#pragma once

#include <string>
#include <vector>

#include "citygen/bay.h"
#include "citygen/network.h"

namespace citygen {

// A stop: a lay-by bay on the right of a street lane. Its marking begins `sBay` metres along the
// lane; the bus leaves the lane over the entry taper before it and rejoins over the exit taper
// after it.
struct Stop {
    std::string name;
    int street = -1;
    bool forward = true;
    int lane = -1;
    double sBay = 0;
    Tightness tightness = Tightness::Normal;
    int container = -1;

    double sEntry() const { return sBay - Bay().entryTaper; }
    double sExit() const { return sBay + Bay().length + Bay().exitTaper; }
};

// Bay-frame axes of a stop in the world: centre of the marking and the direction of travel.
struct BayFrame {
    Vec2 center;
    Vec2 axis;
    double heading = 0;
    Vec2 ToWorld(Vec2 local) const { return center + RightOf(axis) * local.x + axis * local.z; }
};
BayFrame FrameOf(const RoadNetwork& net, const Stop& stop);
// Sideways distance from the lane centre to the bay's centre line.
double BayShift(const RoadNetwork& net);

// One piece of a route on one lane, between two arc lengths of that lane.
struct Leg {
    int lane = -1;
    double s0 = 0, s1 = 0;
};

// Where a feature of the route lies along its path.
struct PathPiece {
    double s0 = 0, s1 = 0;  // along the route's path
    int lane = -1;          // -1 for the bay parts
    LaneKind kind = LaneKind::Street;
    int node = -1;
    double turn = 0;
};

struct Route {
    int startStop = -1, endStop = -1;
    std::vector<Leg> legs;
    Polyline path;                 // parked at the start bay's centre → parked at the end bay's nose mark
    std::vector<PathPiece> pieces; // in path order
    double startBayS = 0, endBayS = 0;  // path arc lengths of the two bay centres
    int turns = 0;                 // junction turns of more than 30 degrees
    int roundabouts = 0;
    double length() const { return path.Length(); }
};

// The shortest way (with a cost for every turn) from `from`'s bay to `to`'s bay, driving the whole
// of each of `viaLanes` in order on the way. Throws when a stop cannot be reached.
Route PlanRoute(const RoadNetwork& net, const std::vector<Stop>& stops, int from, int to,
                const std::vector<int>& viaLanes = {});

// Game seconds a careful driver needs for the route: the drive at a curvature-limited speed plus
// the parking at the end.
double ReferenceSeconds(const Route& route);

enum class WaypointType { Point = 0, Forward = 1, Backward = 2, Start = 3, End = 4 };
const char* WaypointTypeName(WaypointType t);

struct WaypointMark {
    WaypointType type = WaypointType::Point;
    Vec2 pos;
    double heading = 0;
    double s = 0;          // along the route's path
    bool inBusStop = false;
    bool intersected = false;
    int node = -1;         // the node it lies in, for crossings
};

// The route's markers in driving order: Start in the start bay, Points along the road (in every
// junction turn and roundabout passage, and on straights at most `pointSpacing` apart),
// Forward arrows through turns and between far-apart points, End in the end bay.
std::vector<WaypointMark> PlaceWaypoints(const Route& route, double pointSpacing = 55.0);

}  // namespace citygen
