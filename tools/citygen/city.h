// The whole city as data: the road network, the stops and their containers, the authored levels
// and the infinite routes, and the scenery. Everything the scene writer emits comes from here,
// and the same seed always gives the same city.
#pragma once

#include <string>
#include <vector>

#include "citygen/network.h"
#include "citygen/routes.h"

namespace citygen {

struct Container {
    std::string name;
    int stops[2] = {-1, -1};
    std::vector<int> infiniteRoutes;  // indices into City::infinite
};

struct RoutePlan {
    std::string name;
    int start = -1, end = -1;
    std::vector<int> via;  // lanes the way must follow
    double timeFactor = 2.5;  // limit = factor × reference time
    int coins = 100;
    int minutes = 0;
    int seconds = 0;
    Route route;
    std::vector<WaypointMark> waypoints;
};

struct Building {
    Rect2 footprint;
    double height = 10;
    int style = 0;
};

struct Tree {
    Vec2 pos;
    double scale = 1;
    bool solid = true;  // trees on the roundabout island are drawn only
};

struct City {
    RoadNetwork net;
    std::vector<Stop> stops;
    std::vector<Container> containers;
    std::vector<RoutePlan> levels;
    std::vector<RoutePlan> infinite;
    std::vector<Building> buildings;
    std::vector<Tree> trees;
    std::vector<Rect2> parks;
    Pose defaultSpawn;  // a vehicle origin on a quiet lane
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;  // the street grid's extent
};

City BuildCity(unsigned seed = 20240611u);

// The time limit of a route, in the level's minutes and seconds: the remaining-time display runs
// the seconds first and then 59 seconds a minute, so the limit is chosen to run out no earlier
// than `seconds` of game time.
void SetTimeLimit(RoutePlan& r, double seconds);
// Game seconds after which a limit of m minutes and s seconds has run out.
double LimitRunsOutAfter(int minutes, int seconds);

}  // namespace citygen
